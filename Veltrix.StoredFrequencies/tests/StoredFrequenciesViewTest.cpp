// The "Frequencies" pane's view over its real model, a stand-in main receiver and a message box
// that the test answers: gestures on the tool bar, the grid and the list tabs, checked against the
// model and against frequencies.json as python3 reads it.
#include <gtest/gtest.h>
#include <QPromise>
#include <QTcpServer>
#include <QtQuick/QQuickItem>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StoredFrequencyTestSupport.h"
#include "Veltrix.StoredFrequencies/Behaviors/TextTrimmingTooltipBehavior.h"
#include "Veltrix.StoredFrequencies/Views/StoredFrequenciesView.h"
#include "Veltrix/Shell/MessageBox.h"
#include "testing/PaneViewWindow.h"

void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_StoredFrequencies();

namespace stored_frequencies_view_test {

// Generous: a loaded machine (a full test run on every core) can take seconds over one commit's
// save and relayout, and a wait only lasts as long as its condition stays false.
constexpr int kWaitMs = 60000;

using namespace stored_frequencies_test;
using module_pane_host::Host;

// Notes every box asked for and leaves it open until the test answers.
class AnsweringPresenter : public IMessageBoxPresenter {
public:
    QFuture<MessageBoxResult> Show(void* owner, const QString& title, const QString& message,
                                   MessageBoxButtons, MessageBoxIcon) override {
        owners.push_back(owner);
        titles.push_back(title);
        messages.push_back(message);
        promise = std::make_shared<QPromise<MessageBoxResult>>();
        promise->start();
        return promise->future();
    }
    void Answer(MessageBoxResult result) {
        promise->addResult(result);
        promise->finish();
    }
    std::vector<void*> owners;
    QStringList titles;
    QStringList messages;
    std::shared_ptr<QPromise<MessageBoxResult>> promise;
};

class StoredFrequenciesViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        static volatile Registration keep[] = {
            &qml_register_types_Veltrix, &qml_register_types_Veltrix_Themes,
            &qml_register_types_Veltrix_Controls, &qml_register_types_Veltrix_StoredFrequencies};
        (void)keep;
        host_.primary.SetAvailableDemodulators({"AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"});
        host_.primary.SetDeviceMaxCenterFrequency(2000000000);
        host_.primary.SetDeviceCenterFrequency(100000000);
        host_.primary.SetDeviceSampleRate(2000000);
        MessageBox::SetPresenter(&presenter_);
        disk_ = std::make_unique<ModelOnDisk>(dir_.path().toStdString());
        disk_->Attach(host_);
        Open();
    }
    void TearDown() override {
        window_.reset();
        host_.moduleController.UnregisterSource(SecondarySourceName);
        MessageBox::SetPresenter(nullptr);
    }

    // A fresh view over the model, as the program shows it after a start.
    void Open(QSize size = QSize(900, 500)) {
        window_.reset();
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/StoredFrequencies/Views/StoredFrequenciesView.qml"), &Model(),
            size);
        view_ = qobject_cast<StoredFrequenciesView*>(window_->Window().rootObject());
        ASSERT_NE(view_, nullptr);
    }
    StoredFrequenciesViewModel& Model() { return disk_->model; }
    pane_view_window::PaneViewWindow& W() { return *window_; }
    QQuickWindow* Win() { return &window_->Window(); }

    void Start() {
        host_.primary.SetStarted(true);
        Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "Started");
        Model().OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "DeviceMaxCenterFrequency");
        QCoreApplication::processEvents();
    }
    // Stores what the main receiver is tuned to through the star button.
    void StoreByStar(uint64_t hz, Demodulator demodulator = Demodulator::AM) {
        host_.primary.SetDeviceTunedFrequency(hz);
        host_.primary.SetDemodulator(demodulator);
        host_.primary.SetSelectionFilterLower(-3000);
        host_.primary.SetSelectionFilterUpper(3000);
        W().Click(W().At("StoreCurrentFrequencyButton"));
    }
    QQuickItem* Cell(int row, int column) {
        const std::string name = "Cell_" + std::to_string(row) + "_" + std::to_string(column);
        QQuickItem* item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                item = W().Item(name.c_str());
                return item && item->isVisible() && item->width() > 0;
            },
            kWaitMs);
        return item;
    }
    QPoint CellPoint(int row, int column) {
        QQuickItem* item = Cell(row, column);
        EXPECT_NE(item, nullptr) << row << "," << column;
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    }
    void PressCell(int row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(Win(), button, modifiers, CellPoint(row, 0));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Win(), static_cast<Qt::Key>(key), modifiers);
    }
    void Type(const std::string& text) {
        for (char ch : text) {
            QTest::keyClick(Win(), ch);
        }
    }
    std::vector<uint64_t> Shown() {
        std::vector<uint64_t> out;
        for (int r = 0; r < Model().FilteredCount(); ++r) {
            out.push_back(Model().FilteredEntry(r)->FrequencyHz);
        }
        return out;
    }
    std::vector<int> Selected() { return view_->SelectedRows(); }
    // What the file holds, read by python3: titles, then frequencies, then descriptions (JSON).
    std::string FileTitles() {
        EXPECT_TRUE(disk_->WaitForSaves());
        return Python(
            "import json,sys\nd=json.load(open(sys.argv[1]))\n"
            "print('|'.join(l['Title'] for l in d['Lists']))",
            {dir_.filePath("frequencies.json")});
    }
    std::string FileFrequencies() {
        EXPECT_TRUE(disk_->WaitForSaves());
        return Python(
            "import json,sys\nd=json.load(open(sys.argv[1]))\n"
            "print(' '.join('%d:%d:%d:%d' % (e['FrequencyHz'], e['DemodulatorIndex'],"
            " e['FilterBandwidthLower'], e['FilterBandwidthUpper']) for e in d['StoredFrequencies']))",
            {dir_.filePath("frequencies.json")});
    }

    QTemporaryDir dir_;
    controllers_test::StubRadioDeviceController secondary_{DeviceIdentifier::Secondary, VrxIdentifier::None};
    Host host_;
    AnsweringPresenter presenter_;
    std::unique_ptr<ModelOnDisk> disk_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
    StoredFrequenciesView* view_ = nullptr;
};

TEST_F(StoredFrequenciesViewTest, ListTabsRenameAddAndDeleteWithConfirmation) {
    Start();
    // Renaming the first tab: only Enter or Tab with a text change the title; the file follows.
    struct Case {
        const char* typed;
        int key;  // 0: focus moves elsewhere (a press on the grid area)
        bool clear;
        const char* expected;
    };
    const Case cases[] = {
        {"Alpha", Qt::Key_Return, false, "Alpha"}, {"Beta", Qt::Key_Tab, false, "Beta"},
        {"Gamma", Qt::Key_Escape, false, "Beta"},  {"Delta", 0, false, "Beta"},
        {"", Qt::Key_Return, true, "Beta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, W().At("ListTitleLabel_0"));
        QQuickItem& editor = W().Required("ListTitleEditor_0");
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isVisible() && editor.hasActiveFocus(); }, kWaitMs));
        EXPECT_FALSE(W().Required("ListTitleLabel_0").isVisible());
        const QString before = editor.property("text").toString();
        EXPECT_EQ(editor.property("selectedText").toString(), before) << "the whole title is selected";
        if (c.clear) {
            Key(Qt::Key_Backspace);
        } else {
            Type(c.typed);
        }
        if (c.key != 0) {
            Key(c.key);
        } else {
            W().Click(W().At("FrequenciesToolBar", 0.9, 0.5));
            editor.setFocus(false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isVisible(); }, kWaitMs));
        EXPECT_EQ(W().Text("ListTitleLabel_0"), QString::fromLatin1(c.expected));
        EXPECT_EQ(Model().AvailableLists()[0]->Title, std::optional<std::string>(c.expected));
        EXPECT_EQ(FileTitles(), std::string(c.expected) + "|+");
        if (c.key == Qt::Key_Tab) {
            EXPECT_TRUE(W().Required("ListTitleLabel_0").hasActiveFocus())
                << "Tab leaves the focus on the label";
        }
    }

    // "+" on [Beta, +] gives [Beta, New List, +] with the new list selected.
    W().Click(W().At("AddListButton"));
    ASSERT_EQ(Model().AvailableLists().size(), 3u);
    EXPECT_EQ(*Model().AvailableLists()[1]->Title, "New List");
    EXPECT_EQ(Model().SelectedList(), Model().AvailableLists()[1]);
    EXPECT_EQ(view_->currentListIndex(), 1);
    EXPECT_EQ(FileTitles(), "Beta|New List|+");
    StoreByStar(101000000);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{101000000}));

    // The close buttons show only while unlocked, never on the adder.
    ASSERT_TRUE(W().Item("DeleteListButton_1"));
    EXPECT_FALSE(W().Required("DeleteListButton_1").isVisible());
    W().Click(W().At("FieldEditEnabledButton"));
    ASSERT_TRUE(Model().FieldEditEnabled());
    EXPECT_TRUE(W().Required("DeleteListButton_0").isVisible());
    EXPECT_TRUE(W().Required("DeleteListButton_1").isVisible());
    EXPECT_FALSE(W().Required("DeleteListButton_2").isVisible());

    // Deleting asks first, without an owner, and the pane waits disabled: No and a closed box
    // keep list and entries, Yes removes both and locks the fields.
    const MessageBoxResult answers[] = {MessageBoxResult::No, MessageBoxResult::Cancel,
                                        MessageBoxResult::Yes};
    for (const auto answer : answers) {
        W().Click(W().At("DeleteListButton_1"));
        ASSERT_FALSE(view_->isEnabled());
        EXPECT_EQ(presenter_.owners.back(), nullptr);
        EXPECT_EQ(presenter_.titles.back(), "Delete List Confirmation");
        EXPECT_EQ(
            presenter_.messages.back(),
            "Are you sure you want to delete the 'New List' frequency list? This action cannot be undone.");
        presenter_.Answer(answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->isEnabled(); }, kWaitMs));
        if (answer != MessageBoxResult::Yes) {
            EXPECT_EQ(Model().AvailableLists().size(), 3u);
            EXPECT_EQ(Model().AllStoredFrequencies().size(), 1u);
        }
    }
    EXPECT_EQ(presenter_.titles.size(), 3);
    EXPECT_EQ(Model().AvailableLists().size(), 2u);
    EXPECT_TRUE(Model().AllStoredFrequencies().empty());
    EXPECT_FALSE(Model().FieldEditEnabled());
    EXPECT_EQ(FileTitles(), "Beta|+");
    EXPECT_EQ(FileFrequencies(), "");
}

TEST_F(StoredFrequenciesViewTest, StoringReplacingAndStoringFromAnotherSource) {
    Start();
    for (uint64_t hz : {100100000u, 100200000u, 100300000u}) {
        StoreByStar(hz);
        EXPECT_EQ(Selected(), (std::vector<int>{static_cast<int>(Shown().size()) - 1})) << "the new last row";
    }
    ASSERT_NE(Cell(2, 0), nullptr);
    EXPECT_EQ(Cell(2, 0)->property("display").toString(), "100300000");

    // Replace on, row 3 selected: row 3 takes the receiver's channel and stays selected.
    Model().SetStoreReplacesCurrent(true);
    ASSERT_EQ(Selected(), (std::vector<int>{2}));
    StoreByStar(100900000);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100100000, 100200000, 100900000}));
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(FileFrequencies(), "100100000:0:-3000:3000 100200000:0:-3000:3000 100900000:0:-3000:3000");

    // With nothing selected the store appends even in replace mode.
    W().Click(W().At("ListTitleLabel_0"));
    ASSERT_TRUE(Selected().empty());
    ASSERT_EQ(Model().SelectedFrequency(), nullptr);
    StoreByStar(101100000);
    EXPECT_EQ(Shown().size(), 4u);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    EXPECT_EQ(FileFrequencies(),
              "100100000:0:-3000:3000 100200000:0:-3000:3000 100900000:0:-3000:3000 101100000:0:-3000:3000");
    Model().SetStoreReplacesCurrent(false);

    // The drop-down offers every source; choosing one stores from it, and again.
    auto& secondary = secondary_;
    secondary.SetStarted(true);
    secondary.SetDeviceTunedFrequency(14200000);
    host_.moduleController.RegisterSource(SecondarySourceName, &secondary);
    Model().UpdateSources();
    Model().BuildDropDownCommandList();
    for (int time = 0; time < 2; ++time) {
        W().Click(W().At("StoreDropDownButton"));
        QQuickItem* item = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                item = nullptr;
                for (int i = 0; i < 3 && !item; ++i) {
                    auto* candidate = W().Item(("DropDownItem_" + std::to_string(i)).c_str());
                    if (candidate && candidate->property("text").toString() == "Store from Secondary SP" &&
                        candidate->isVisible() && candidate->width() > 0) {
                        item = candidate;
                    }
                }
                return item != nullptr;
            },
            kWaitMs));
        auto& list = W().Required("DropDownCommandListBox");
        const QPointF listLeft = list.mapToScene(QPointF(0, 0));
        const QPointF toggleBottomLeft =
            W().Required("StoreSplitButton")
                .mapToScene(QPointF(0, W().Required("StoreSplitButton").height()));
        EXPECT_NEAR(listLeft.x(), toggleBottomLeft.x(), 2.0) << "left-aligned below the split button";
        EXPECT_NEAR(listLeft.y(), toggleBottomLeft.y(), 2.0);
        W().Click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, kWaitMs));
        EXPECT_EQ(list.property("currentIndex").toInt(), -1) << "no choice stays shown";
    }
    EXPECT_EQ(Shown(),
              (std::vector<uint64_t>{100100000, 100200000, 100900000, 101100000, 14200000, 14200000}));
    EXPECT_EQ(FileFrequencies(),
              "100100000:0:-3000:3000 100200000:0:-3000:3000 100900000:0:-3000:3000 101100000:0:-3000:3000 "
              "14200000:0:0:0 14200000:0:0:0")
        << "the second source's channel, as its stand-in gives it, twice";
}

TEST_F(StoredFrequenciesViewTest, LockedPressesTuneKeysDeleteAndMoveEntries) {
    Start();
    for (uint64_t hz : {100100000u, 100200000u, 100300000u, 100400000u}) {
        StoreByStar(hz);
    }
    // Three rows selected with Ctrl; a plain press on one of them keeps only it, the next press
    // makes it the selected entry, the one after tunes.
    PressCell(0);
    PressCell(1, Qt::ControlModifier);
    PressCell(2, Qt::ControlModifier);
    ASSERT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
    PressCell(1);
    EXPECT_TRUE(Model().MultipleRowsSelected());
    EXPECT_EQ(Model().SelectedFrequency(), nullptr);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    PressCell(1);
    EXPECT_EQ(Model().SelectedFrequency(), Model().FilteredEntry(1));
    EXPECT_FALSE(Model().MultipleRowsSelected());
    host_.primary.SetDeviceTunedFrequency(100000000);
    PressCell(1);
    EXPECT_EQ(host_.primary.DeviceTunedFrequency(), 100200000u) << "the third press tunes";

    // Shift extends from the anchor; the row menu then offers no new receiver.
    PressCell(3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));

    // Keys: Ctrl+A selects all; Ctrl+C fills the buffer; Ctrl+Shift+C and Ctrl+Alt+V do nothing;
    // Ctrl+X moves the selection out; Ctrl+V pastes it back at the end, selected from its first.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    PressCell(0);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Model().FrequencyBuffer().size(), 1u);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Model().FrequencyBuffer().size(), 1u);
    Key(Qt::Key_A);
    Key(Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Shown().size(), 4u);
    PressCell(1);
    PressCell(2, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100100000, 100400000}));
    EXPECT_TRUE(Selected().empty());
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100100000, 100400000, 100200000, 100300000}));
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(Model().SelectedFrequency(), Model().FilteredEntry(2));
    EXPECT_EQ(FileFrequencies(),
              "100100000:0:-3000:3000 100400000:0:-3000:3000 100200000:0:-3000:3000 100300000:0:-3000:3000")
        << "pasted copies keep their values";

    // Delete: nothing while unlocked; while locked it deletes the selected rows without asking.
    PressCell(0);
    PressCell(1, Qt::ControlModifier);
    W().Click(W().At("FieldEditEnabledButton"));
    ASSERT_TRUE(Model().FieldEditEnabled());
    EXPECT_EQ(Selected().size(), 1u) << "an unlocked grid selects one row";
    PressCell(0);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Shown().size(), 4u);
    W().Click(W().At("FieldEditEnabledButton"));
    PressCell(0);
    PressCell(1, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100200000, 100300000}));
    EXPECT_TRUE(presenter_.titles.isEmpty());
    EXPECT_EQ(FileFrequencies(), "100200000:0:-3000:3000 100300000:0:-3000:3000");
}

TEST_F(StoredFrequenciesViewTest, CellEditsStayWithinTheirLimitsAndEveryCommitIsSaved) {
    Start();
    StoreByStar(100100000, Demodulator::USB);
    StoreByStar(100200000, Demodulator::LSB);
    StoreByStar(100300000, Demodulator::WFM);
    StoreByStar(100400000, Demodulator::AM);
    Model().FilteredEntry(3)->DemodulatorIndex = 9;
    ASSERT_TRUE(disk_->WaitForSaves());

    // Locked, a double click tunes and edits nothing.
    QTest::mouseDClick(Win(), Qt::LeftButton, {}, CellPoint(0, 3));
    EXPECT_FALSE(view_->editing());
    W().Click(W().At("FieldEditEnabledButton"));
    ASSERT_TRUE(Model().FieldEditEnabled());

    const auto edit = [&](int row, int column) {
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, CellPoint(row, column));
        return QTest::qWaitFor([&] { return view_->editing() && view_->IsCellEditing(row, column); },
                               kWaitMs);
    };
    // The edges' limits follow the demodulator of the entry edited; index 9 means AM.
    struct Limits {
        int row, lowerMinimum, lowerMaximum, upperMinimum, upperMaximum;
    };
    const Limits limits[] = {{0, 0, 0, 100, 16000},
                             {1, -16000, -100, 0, 0},
                             {2, -125000, -50, 50, 125000},
                             {3, -16000, -50, 50, 16000}};
    for (const auto& l : limits) {
        SCOPED_TRACE(l.row);
        ASSERT_TRUE(edit(l.row, 3));
        EXPECT_EQ(Model().LowerMinimum(), l.lowerMinimum);
        EXPECT_EQ(Model().LowerMaximum(), l.lowerMaximum);
        EXPECT_EQ(Model().UpperMinimum(), l.upperMinimum);
        EXPECT_EQ(Model().UpperMaximum(), l.upperMaximum);
        Key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->editing(); }, kWaitMs));
    }

    // Typed entries: one outside the limits or not a whole number is refused and the editor stays
    // open on the entry's value; an accepted one is written to the file at once.
    struct Typed {
        int row, column;
        const char* text;
        bool accepted;
    };
    const Typed typed[] = {
        {0, 3, "5", false},        {0, 3, "0", true},           {1, 4, "1", false},   {1, 4, "0", true},
        {2, 4, "125001", false},   {2, 4, "125000", true},      {2, 3, "-49", false}, {2, 3, "-125000", true},
        {2, 0, "12abc", false},    {2, 0, "3000000000", false}, {2, 0, "0", false},   {2, 0, "1e6", false},
        {2, 0, "145000000", true},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.text);
        if (!view_->IsCellEditing(t.row, t.column)) {
            ASSERT_TRUE(edit(t.row, t.column));
        }
        ASSERT_TRUE(disk_->WaitForSaves());
        const std::string before = ReadBytes(dir_.filePath("frequencies.json").toStdString());
        const QString shown = view_->CellText(t.row, t.column);
        Key(Qt::Key_A, Qt::ControlModifier);
        Type(t.text);
        Key(Qt::Key_Return);
        if (t.accepted) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->editing(); }, kWaitMs));
            EXPECT_EQ(view_->CellText(t.row, t.column), QString::fromLatin1(t.text));
            ASSERT_TRUE(disk_->WaitForSaves());
            EXPECT_NE(ReadBytes(dir_.filePath("frequencies.json").toStdString()), before);
        } else {
            EXPECT_TRUE(view_->IsCellEditing(t.row, t.column)) << "refused: still editing";
            EXPECT_EQ(view_->CellText(t.row, t.column), shown);
            ASSERT_TRUE(disk_->WaitForSaves());
            EXPECT_EQ(ReadBytes(dir_.filePath("frequencies.json").toStdString()), before);
        }
    }
    EXPECT_EQ(FileFrequencies(),
              "100100000:1:0:3000 100200000:2:-3000:0 145000000:4:-125000:125000 "
              "100400000:9:-3000:3000");

    // Escape leaves the cell as it was and saves nothing.
    ASSERT_TRUE(edit(0, 0));
    Type("7");
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->editing(); }, kWaitMs));
    EXPECT_EQ(view_->CellText(0, 0), "100100000");

    // The demodulator editor offers the seven names; the next one after WFM is CW, index 5.
    ASSERT_TRUE(edit(2, 2));
    QQuickItem* combo = W().Item("DemodulatorComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->property("count").toInt(), 7);
    Key(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->editing(); }, kWaitMs));
    EXPECT_EQ(Model().FilteredEntry(2)->DemodulatorIndex, 5);
    EXPECT_EQ(view_->CellText(2, 2), "CW");
    EXPECT_NE(FileFrequencies().find(" 145000000:5:"), std::string::npos);
}

TEST_F(StoredFrequenciesViewTest, TitlesAndDescriptionsShowAsPlainTextAndReadBackUnchanged) {
    Start();
    StoreByStar(100100000);
    StoreByStar(100200000);
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString markup = QStringLiteral("<img src=http://127.0.0.1:%1/x>").arg(listener.serverPort());
    const QString longText(10000, QChar(u'W'));

    W().Click(W().At("FieldEditEnabledButton"));
    const QString descriptions[] = {markup, longText};
    for (int row = 0; row < 2; ++row) {
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, CellPoint(row, 1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return W().Item("DescriptionTextBox") && W().Item("DescriptionTextBox")->hasActiveFocus();
            },
            kWaitMs));
        QQuickItem* box = W().Item("DescriptionTextBox");
        box->setProperty("text", descriptions[row]);
        Key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view_->editing(); }, kWaitMs));
        EXPECT_EQ(Cell(row, 1)->property("display").toString(), descriptions[row]);
    }
    // The same two texts as list titles: the markup on the first list, the long text on a list
    // added for it (the strip before it stays narrow enough to reach the new tab).
    W().Click(W().At("AddListButton"));
    ASSERT_EQ(Model().AvailableLists().size(), 3u);
    const QString titles[] = {markup, longText};
    for (int tab = 0; tab < 2; ++tab) {
        SCOPED_TRACE(tab);
        const std::string label = "ListTitleLabel_" + std::to_string(tab);
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, W().At(label.c_str()));
        QQuickItem& editor = W().Required(("ListTitleEditor_" + std::to_string(tab)).c_str());
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isVisible() && editor.hasActiveFocus(); }, kWaitMs));
        editor.setProperty("text", titles[tab]);
        Key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isVisible(); }, kWaitMs));
        EXPECT_EQ(W().Text(label.c_str()), titles[tab]);
        EXPECT_EQ(W().Required(label.c_str()).property("textFormat").toInt(), 0) << "Text.PlainText";
        EXPECT_EQ(Model().AvailableLists()[tab]->Title,
                  std::optional<std::string>(titles[tab].toStdString()));
    }
    // Back to the first list, whose cut description is hovered below.
    W().Click(W().At("ListTitleLabel_0"));
    ASSERT_EQ(Model().SelectedList(), Model().AvailableLists()[0]);
    ASSERT_EQ(Shown().size(), 2u);

    // Drawn, and with the cut description's tool tip up, nothing is fetched or decoded as an image.
    static QStringList warnings;
    warnings.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.push_back(text); });
    (void)Win()->grabWindow();
    QTest::mouseMove(Win(), CellPoint(0, 1));
    // The tool tip comes after its delay; a fetch or a decoding attempt would show meanwhile.
    const bool fetched = QTest::qWaitFor(
        [&] {
            (void)Win()->grabWindow();
            return listener.hasPendingConnections() || !warnings.isEmpty();
        },
        2000);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(fetched) << warnings.join(u'\n').toStdString();
    EXPECT_FALSE(listener.hasPendingConnections());
    ASSERT_TRUE(disk_->WaitForSaves());
    EXPECT_EQ(Python("import json,sys\nd=json.load(open(sys.argv[1]))\n"
                     "print(d['Lists'][0]['Title']==sys.argv[2], d['Lists'][1]['Title']==sys.argv[3],"
                     " d['StoredFrequencies'][0]['Description']==sys.argv[2],"
                     " d['StoredFrequencies'][1]['Description']==sys.argv[3])",
                     {dir_.filePath("frequencies.json"), markup, longText}),
              "True True True True");
}

TEST_F(StoredFrequenciesViewTest, ColumnMenuHidesColumnsAndTheChoiceOutlivesARestart) {
    Start();
    StoreByStar(100200000);
    StoreByStar(100100000);

    // A click on "Description" does not sort; one on "Frequency (Hz)" does.
    W().Click(W().At("Header_1"));
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100200000, 100100000}));
    W().Click(W().At("Header_0"));
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100100000, 100200000}));

    // The column menu: five entries, each ticked while its column shows.
    W().Click(W().At("FieldEditEnabledButton"));
    const auto openMenu = [&] {
        W().Click(W().At("Header_1"), Qt::RightButton);
        return QTest::qWaitFor(
            [&] { return W().Item("ColumnMenu_5") && W().Item("ColumnMenu_5")->isVisible(); }, kWaitMs);
    };
    ASSERT_TRUE(openMenu());
    EXPECT_FALSE(view_->rowMenuAllowed());
    const QVariantList entries = view_->columnMenuEntries();
    ASSERT_EQ(entries.size(), 5);
    const char* texts[] = {"Description", "Demodulator", "Filter BW Lower", "Filter BW Upper", "Antenna"};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "ColumnMenu_" + std::to_string(i + 1);
        EXPECT_EQ(W().Text(name.c_str()), texts[i]);
        EXPECT_TRUE(entries[i].toMap()["checked"].toBool());
    }
    W().Click(W().At("ColumnMenu_5"));
    EXPECT_FALSE(view_->IsColumnVisible(5));
    EXPECT_FALSE(host_.moduleController.Get("Frequency.ColumnVisibleEnable[5]", true));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return W().Required("Header_0").width() > 0 &&
                   W().Required("Header_0").width() == W().Required("Header_4").width();
        },
        kWaitMs))
        << "five share the width";

    // After the header's menu, an unlocked right click on a row opens no row menu; a locked one does.
    W().Click(CellPoint(0, 0), Qt::RightButton);
    EXPECT_FALSE(W().Item("TuneMenu") && W().Item("TuneMenu")->isVisible());
    W().Click(W().At("FieldEditEnabledButton"));
    W().Click(CellPoint(0, 0), Qt::RightButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return W().Item("TuneMenu") && W().Item("TuneMenu")->isVisible(); }, kWaitMs));
    Key(Qt::Key_Escape);

    // A restart of the pane keeps "Antenna" hidden; a stored False for column 0 hides the frequency,
    // which the menu never offers.
    host_.moduleController.Set("Frequency.ColumnVisibleEnable[0]", false);
    ASSERT_TRUE(disk_->WaitForSaves());
    window_.reset();
    disk_.reset();
    disk_ = std::make_unique<ModelOnDisk>(dir_.path().toStdString());
    disk_->Attach(host_);
    Open();
    // The lists read from the file replace the one the model started with: the first tab is
    // selected and the grid shows its entries.
    EXPECT_EQ(view_->currentListIndex(), 0);
    EXPECT_EQ(Shown(), (std::vector<uint64_t>{100200000, 100100000}));
    EXPECT_FALSE(view_->IsColumnVisible(0));
    EXPECT_FALSE(view_->IsColumnVisible(5));
    EXPECT_TRUE(view_->IsColumnVisible(1));
    // Drawn so: "Description" starts the header and the four shown share its whole width.
    const auto left = [](QQuickItem& item) { return item.mapToScene(QPointF(0, 0)).x(); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* first = W().Item("Header_1");
            QQuickItem* last = W().Item("Header_4");
            return first && last && first->width() > 0 &&
                   std::abs(left(*first) - left(W().Required("GridHeader"))) < 1.0 &&
                   std::abs(last->width() - first->width()) < 1.0;
        },
        kWaitMs))
        << "the frequency and antenna columns take no room";
    ASSERT_TRUE(openMenu());
    EXPECT_FALSE(view_->columnMenuEntries()[4].toMap()["checked"].toBool());
    EXPECT_EQ(view_->columnMenuEntries().size(), 5);
}

TEST_F(StoredFrequenciesViewTest, ToolBarAndMenusFollowTheModelsState) {
    host_.primary.SetSupportsMultipleVrx(true);
    // Before the start: store, settings, import and the replace switch wait; delete follows
    // CanDelete alone.
    const char* waiting[] = {"StoreSplitButton", "FrequencySettingsButton", "ImportMorvaneButton",
                             "StoreReplacesCurrentSwitch"};
    for (const char* name : waiting) {
        EXPECT_FALSE(W().Required(name).isEnabled()) << name;
    }
    EXPECT_FALSE(W().Required("DeleteMultipleRowsButton").isEnabled());
    Start();
    for (const char* name : waiting) {
        EXPECT_TRUE(W().Required(name).isEnabled()) << name;
    }
    StoreByStar(100100000);
    StoreByStar(100200000);
    EXPECT_TRUE(W().Required("DeleteMultipleRowsButton").isEnabled());

    // The lock's icon and tool tip per state.
    auto& lock = W().Required("FieldEditEnabledButton");
    EXPECT_EQ(lock.property("iconKey").toString(), "fa-solid fa-lock");
    EXPECT_EQ(lock.property("toolTipText").toString(), "Unlock Fields");
    W().Click(W().At("FieldEditEnabledButton"));
    EXPECT_EQ(lock.property("iconKey").toString(), "fa-solid fa-unlock");
    EXPECT_EQ(lock.property("toolTipText").toString(), "Lock Fields");
    W().Click(W().At("FieldEditEnabledButton"));

    // The settings pop-up opens below its toggle, left edges aligned, and a press outside closes it.
    auto& settings = W().Required("FrequencySettingsButton");
    W().Click(W().At("FrequencySettingsButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return W().Item("FrequencySettingsPopupBorder") &&
                   W().Item("FrequencySettingsPopupBorder")->isVisible();
        },
        kWaitMs));
    const QPointF popupAt = W().Required("FrequencySettingsPopupBorder").mapToScene(QPointF(0, 0));
    const QPointF below = settings.mapToScene(QPointF(0, settings.height()));
    EXPECT_NEAR(popupAt.x(), below.x(), 1.0);
    EXPECT_NEAR(popupAt.y(), below.y(), 1.0);
    EXPECT_TRUE(W().Required("SourceComboBox").isVisible());
    W().Click(W().At("GridHeader", 0.9, 0.5));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !W().Required("FrequencySettingsPopupBorder").isVisible(); }, kWaitMs));
    EXPECT_FALSE(settings.property("checked").toBool());
    EXPECT_FALSE(W().Required("SourceComboBox").isVisible()) << "the source choice shows only while open";

    // The row menu's new receivers, on devices that take more than one: offered for one row, for
    // several rows neither; the secondary one is absent until a second device comes, after the start.
    struct MenuCase {
        bool several, secondaryDevice, primaryEnabled, secondaryShown, secondaryEnabled;
    };
    const MenuCase menuCases[] = {{false, false, true, false, false},
                                  {true, false, false, false, false},
                                  {false, true, true, true, true},
                                  {true, true, false, true, false}};
    for (const auto& m : menuCases) {
        SCOPED_TRACE(std::to_string(m.several) + " " + std::to_string(m.secondaryDevice));
        if (m.several) {
            PressCell(0);
            PressCell(1, Qt::ControlModifier);
            PressCell(1);
            ASSERT_TRUE(Model().MultipleRowsSelected());
        } else {
            PressCell(0);
            ASSERT_FALSE(Model().MultipleRowsSelected());
        }
        if (m.secondaryDevice && !Model().SecondaryReceiverPresent()) {
            // It comes in, and only then tells, with the rows as they are, that it takes more receivers.
            secondary_.SetStarted(true);
            host_.moduleController.RegisterSource(SecondarySourceName, &secondary_);
            Model().UpdateSources();
            secondary_.SetSupportsMultipleVrx(true);
            Model().OnReceiverPropertyChanged(DeviceIdentifier::Secondary, VrxIdentifier::None,
                                              SecondarySourceName, "SupportsMultipleVrx");
        }
        W().Click(CellPoint(1, 0), Qt::RightButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return W().Item("TuneMenu") && W().Item("TuneMenu")->isVisible(); },
                                    kWaitMs));
        EXPECT_EQ(W().Required("NewVrxPrimaryMenu").isEnabled(), m.primaryEnabled);
        EXPECT_EQ(W().Required("NewVrxSecondaryMenu").isVisible(), m.secondaryShown);
        if (m.secondaryShown) {
            EXPECT_EQ(W().Required("NewVrxSecondaryMenu").isEnabled(), m.secondaryEnabled);
        }
        Key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !W().Required("TuneMenu").isVisible(); }, kWaitMs));
    }

    // Only the adder left: store and import are off and the strip shows one "+" and no title.
    Model().DeleteAllFreqsInList(Model().AvailableLists()[0]);
    Model().DeleteList(Model().AvailableLists()[0]);
    Model().RefreshFiltered();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W().Required("StoreSplitButton").isEnabled(); }, kWaitMs));
    EXPECT_FALSE(W().Required("ImportMorvaneButton").isEnabled());
    EXPECT_TRUE(W().Required("AddListButton").isVisible());
    EXPECT_FALSE(W().Item("ListTitleLabel_0") && W().Item("ListTitleLabel_0")->isVisible());

    // A header too narrow for its text ends in an ellipsis and gives the whole text as tool tip.
    Open(QSize(300, 300));
    QQuickItem& narrow = W().Required("HeaderText_3");
    ASSERT_TRUE(QTest::qWaitFor([&] { return narrow.property("truncated").toBool(); }, kWaitMs));
    auto* tip = qmlAttachedPropertiesObject<TextTrimmingTooltipBehavior>(&narrow, false);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("toolTip").toString(), "Filter BW Lower");
}

}  // namespace stored_frequencies_view_test
