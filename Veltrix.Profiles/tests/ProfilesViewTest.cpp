// The Profiles pane's layout over its real model and a stand-in main receiver: adding from one or
// two sources, typing the name, renaming, and what a double click applies.
#include <gtest/gtest.h>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"
#include "testing/TempHome.h"

// The registration functions are declared by hand; SetUp names them so that a static link keeps
// both QML modules.
void qml_register_types_Veltrix_Profiles();
void qml_register_types_Veltrix_Themes();

namespace profiles_view_test {

AvailableDeviceModel FileEntry() {
    AvailableDeviceModel entry;
    entry.SetDisplayName(std::string("IQ File"));
    entry.SetId(std::string("file"));
    entry.SetDeviceType(1);
    return entry;
}

class ProfilesViewTest : public ::testing::Test {
protected:
    // The store's path and the receiver's devices are set before the model gets the controller,
    // and the window comes last, so the view loads over a model that is already connected.
    void SetUp() override {
        using Registration = void (*)();
        // The array is volatile so that the compiler cannot drop the two addresses, although
        // nothing calls through them.
        static volatile Registration keep[] = {&qml_register_types_Veltrix_Profiles,
                                               &qml_register_types_Veltrix_Themes};
        (void)keep;
        host_.store.settingsPath = dir_.Path().string() + "/";
        host_.primary.SetDevices({FileEntry()});
        host_.primary.SetSelectedDeviceIndex(0);
        // Each device change asked for is recorded by its index; the double click test compares
        // the whole list, so a repeated request would show too.
        host_.moduleController.OnRequestChangeDevice().Subscribe(
            [this](int32_t i) { requests_.push_back(i); });
        // Reported problems are swallowed here, so a test notices a failed step only through its
        // own expectations.
        model_.SetProblemReporter([](const QString&) {});
        model_.SetModuleController(&host_.moduleController);
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/Profiles/Views/ProfilesView.qml"), &model_, QSize(640, 400));
    }

    // A row's text: the grid's rows are visual children only, out of reach of findChild.
    QQuickItem* Find(QQuickItem* item, const QString& name) {
        // The search is depth first and starts with the item itself; with duplicate names the
        // first in child order wins, and null means that the whole subtree has none.
        if (item->objectName() == name) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = Find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Looks for the row again and again while events run, since the view may create it only after
    // the model has changed. A row that does not appear in time ends the test with an exception,
    // because a function returning a reference has no null to give back.
    QQuickItem& Row(int index) {
        QQuickItem* row = nullptr;
        (void)QTest::qWaitFor([&] {
            row = Find(window_->Window().rootObject(), QStringLiteral("ProfileRowText%1").arg(index));
            return row != nullptr;
        });
        if (!row) {
            throw std::runtime_error("no row " + std::to_string(index));
        }
        return *row;
    }
    QString RowText(int index) { return Row(index).property("text").toString(); }
    // The centre is mapped to scene coordinates because the mouse events are sent to the window,
    // not to the item. Unlike RowCentre it does not wait: the element must exist already.
    QPoint Centre(const char* name) {
        QQuickItem* item = Find(window_->Window().rootObject(), QString::fromLatin1(name));
        if (!item) {
            throw std::runtime_error(std::string("no element named ") + name);
        }
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    QPoint RowCentre(int index) {
        QQuickItem& row = Row(index);
        return row.mapToScene(QPointF(row.width() / 2, row.height() / 2)).toPoint();
    }

    // The keys go to the window, which passes them to the item holding the focus, so the edit box
    // must have the focus before this is called.
    void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            QTest::keyClick(&window_->Window(), *c);
        }
    }

    // Members are destroyed in reverse order: the window goes before the model it shows, the model
    // before the host it points to, and the directory last.
    veltrix::testing::TempDir dir_;
    module_pane_host::Host host_;
    ProfilesViewModel model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
    std::vector<int32_t> requests_;
};

TEST_F(ProfilesViewTest, AddTypeAndEnterStoresTheProfileWhileTheSourceRuns) {
    auto& w = *window_;
    // With the receiver stopped and no profile stored, both buttons are off, and a click on the
    // disabled one must leave the list empty.
    EXPECT_FALSE(w.Required("StoreProfileButton").isEnabled());
    EXPECT_FALSE(w.Required("DeleteProfileButton").isEnabled());
    w.Click(w.At("StoreProfileButton"));
    EXPECT_TRUE(model_.Profiles().empty());

    host_.primary.SetStarted(true);
    ASSERT_TRUE(w.Required("StoreProfileButton").isEnabled());
    w.Click(w.At("StoreProfileButton"));
    ASSERT_EQ(model_.Profiles().size(), 1u);
    // Adding opens the edit at once: the box takes the place of the name label and holds the
    // focus, so the typing below needs no click.
    EXPECT_TRUE(w.Required("NameTextBox").isVisible());
    EXPECT_TRUE(w.Required("NameTextBox").hasActiveFocus());
    EXPECT_FALSE(w.Required("NameText").isVisible());
    Type("Evening");
    EXPECT_EQ(RowText(0), "Evening") << "the row follows the typing";
    QTest::keyClick(&w.Window(), Qt::Key_Return);
    EXPECT_FALSE(model_.NameEditEnabled());
    EXPECT_EQ(w.Text("NameText"), "Evening");
    EXPECT_TRUE(w.Text("ProfileSummaryText").startsWith("Device Profile Summary\n"));
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "profiles.json"));

    // Renamed to nothing with the edit button: the old name comes back.
    w.Click(w.At("NameEditButton"));
    ASSERT_TRUE(w.Required("NameTextBox").hasActiveFocus());
    // Seven presses, one for each letter of "Evening", empty the box.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(&w.Window(), Qt::Key_Backspace);
    }
    EXPECT_EQ(RowText(0), "");
    // Tab takes the focus away, which is the second way to end an edit, after Return above.
    QTest::keyClick(&w.Window(), Qt::Key_Tab);
    EXPECT_EQ(model_.ProfileNames(), QStringList{"Evening"});
    EXPECT_EQ(w.Text("NameText"), "Evening");
}

// A typed name holding markup shows its characters in the row and the name; neither they nor the
// summary of the stored settings read their text as rich text.
TEST_F(ProfilesViewTest, ANameHoldingMarkupShowsAsWrittenEverywhere) {
    auto& w = *window_;
    host_.primary.SetStarted(true);
    w.Click(w.At("StoreProfileButton"));
    ASSERT_TRUE(w.Required("NameTextBox").hasActiveFocus());
    const char* const name = "<b>x</b><img src=http://127.0.0.1:9/x>";
    Type(name);
    QTest::keyClick(&w.Window(), Qt::Key_Return);
    // The list must hold the name character for character, with nothing escaped or removed on the
    // way.
    ASSERT_EQ(model_.ProfileNames(), QStringList{QString::fromLatin1(name)});
    // The summary has to be plain text like the other two, but it describes the settings and not
    // the name, hence its false.
    const struct {
        const char* where;
        QQuickItem* text;
        bool showsName;
    } kTexts[] = {{"row", &Row(0), true},
                  {"name", &w.Required("NameText"), true},
                  {"summary", &w.Required("ProfileSummaryText"), false}};
    for (const auto& t : kTexts) {
        SCOPED_TRACE(t.where);
        EXPECT_EQ(t.text->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(t.text->property("text").toString().contains(QString::fromLatin1(name)), t.showsName);
    }
    // As written, the markup takes the room of its characters.
    EXPECT_GT(w.Required("NameText").implicitWidth(),
              QFontMetricsF(w.Required("NameText").property("font").value<QFont>())
                      .horizontalAdvance(QString::fromLatin1(name)) *
                  0.9);
}

TEST_F(ProfilesViewTest, WithASecondTunerTheButtonOffersBothSources) {
    controllers_test::StubRadioDeviceController secondary(DeviceIdentifier::Secondary);
    // A second registered source is what turns the button's direct add into a choice.
    host_.moduleController.RegisterSource(SecondarySourceName, &secondary);
    host_.primary.SetStarted(true);
    auto& w = *window_;
    w.Click(w.At("StoreProfileButton"));
    EXPECT_TRUE(model_.Profiles().empty()) << "the menu opens instead";
    // A popup is no item of the visual tree, so it is looked up among the QObject children and not
    // with Find.
    QObject* menu = w.Window().rootObject()->findChild<QObject*>("AddProfileContextMenu");
    ASSERT_NE(menu, nullptr);
    // Either property will do: a popup is visible as soon as it starts to open, but opened only
    // when its enter transition is over.
    ASSERT_TRUE(menu->property("opened").toBool() || menu->property("visible").toBool());
    auto* item = menu->findChild<QQuickItem*>("AddProfileSecondarySP");
    ASSERT_NE(item, nullptr);
    // Until the menu is laid out the entry may have no width, and the centre worked out from it
    // would miss the entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->isVisible() && item->width() > 0; }, 5000));
    w.Click(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    ASSERT_EQ(model_.Profiles().size(), 1u);
    // The profile belongs to the source chosen in the menu, although it is the primary that was
    // started.
    EXPECT_EQ(model_.Profiles()[0]->Source(), settings_json::Text(SecondarySourceName));
    // The stub is a local of this test and is destroyed before the fixture's controller, so the
    // controller has to let go of it first.
    host_.moduleController.UnregisterSource(SecondarySourceName);
}

TEST_F(ProfilesViewTest, ADoubleClickOnARowAppliesItAndOneOnTheHeaderDoesNot) {
    host_.primary.SetStarted(true);
    model_.AddProfile();
    model_.EndNameEdit("Morning");
    // The receiver moves to USB only after the profile was stored; the click on the header must
    // leave USB in place.
    host_.primary.SetDemodulator(Demodulator::USB);
    auto& w = *window_;
    QTest::mouseDClick(&w.Window(), Qt::LeftButton, {}, Centre("ProfilesGridHeader"));
    EXPECT_TRUE(requests_.empty());
    EXPECT_EQ(host_.primary.Demodulator(), Demodulator::USB);

    // A copy, taken before the double click, so that the comparison uses the stored values
    // whatever applying does to the profile itself.
    ProfilesModel changed = *model_.Profiles()[0];
    QTest::mouseDClick(&w.Window(), Qt::LeftButton, {}, RowCentre(0));
    // Exactly one request, for index 0, the place of the file entry in the device list.
    EXPECT_EQ(requests_, std::vector<int32_t>{0});
    EXPECT_EQ(host_.primary.Demodulator(), changed.Demodulator());
}

}  // namespace profiles_view_test
