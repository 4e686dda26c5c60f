// The pane's layout over a stand-in view model whose values the test sets: badges and the tool
// bar's left group follow their terms, and the spectrum's station name keeps off the badges.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlPropertyMap>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"

void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();

namespace {

// Every member the pane's layout reads, with a stand-in value (a property map: its members may
// begin with a capital and announce their changes).
std::unique_ptr<QQmlPropertyMap> StandIn() {
    auto map = std::make_unique<QQmlPropertyMap>();
    const std::pair<const char*, QVariant> members[] = {
        {"Id", "MainSP"},
        {"Started", true},
        {"RefreshDevicesComplete", true},
        {"ShowDeviceControls", true},
        {"SupportsDeviceSelection", true},
        {"IsMainReceiver", true},
        {"ShowFileControls", false},
        {"SupportsMultipleVrxAndStarted", true},
        {"SupportsRemoteInformation", false},
        {"HaveExclusiveControl", false},
        {"HdrModeActive", false},
        {"OverloadActive", false},
        {"WfmStereoStatus", false},
        {"RdsDecoderEnable", false},
        {"RdsAvailable", false},
        {"StationIdentifier", ""},
        {"SidebarIsVisible", true},
        {"SpectrumIsVisible", true},
        {"WaterfallIsVisible", true},
        {"SMeterIsVisible", true},
        {"MeasurementIsVisible", true},
        {"MeasureHorizontalAlignment", int(Qt::AlignLeft)},
        {"OverlayCanvasFlowDirection", int(Qt::LeftToRight)},
        {"AvailableDevices", QVariantList{QVariantMap{{"DisplayName", "IQ File"}, {"Type", "FILE"}}}},
        {"SelectedDeviceIndex", 0},
        {"DisplaySpectrumViewHeight", 0.0},
        {"VirtualSampleRate", 2000000.0},
        {"DeviceTunedFrequency", 100000000.0},
        {"VirtualCenterFrequency", 100000000.0},
        {"Demodulator", 1},
        {"PowerMeasurementText", "-50.0 dBm"},
        {"SNRText", "--.- dB"},
        {"SMeterValue", -50.0},
    };
    for (const auto& [name, value] : members) {
        map->insert(QString::fromLatin1(name), value);
    }
    return map;
}

class MainRadioViewFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        static volatile Registration keep[] = {
            &qml_register_types_Veltrix, &qml_register_types_Veltrix_Shared_Controls,
            &qml_register_types_Veltrix_Themes, &qml_register_types_Veltrix_Controls};
        (void)keep;
        window_ = std::make_unique<QQuickView>();
        window_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window_->setResizeMode(QQuickView::SizeRootObjectToView);
        window_->resize(1400, 800);
        viewModel_ = StandIn();
        window_->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/MainRadioView.qml")));
        ASSERT_TRUE(window_->rootObject());
        window_->rootObject()->setProperty("viewModel", QVariant::fromValue(viewModel_.get()));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        viewModel_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // By the item tree: a repeater's items are not QObject children of their parent.
    static QQuickItem* Find(QQuickItem* item, const char* name) {
        if (item->objectName() == QLatin1String(name)) {
            return item;
        }
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = Find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    QQuickItem* Item(const char* name) {
        QQuickItem* found = Find(window_->rootObject(), name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    void Set(const char* member, const QVariant& value) {
        viewModel_->insert(QString::fromLatin1(member), value);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QQuickView> window_;
    std::unique_ptr<QQmlPropertyMap> viewModel_;
};

TEST_F(MainRadioViewFakeTest, BadgesFollowTheirTermsAndControlNeedsAllThree) {
    struct Case {
        std::vector<const char*> on;
        bool hdr, control, overload, stereo;
    } cases[] = {
        {{}, false, false, false, false},
        {{"HdrModeActive"}, true, false, false, false},
        {{"OverloadActive"}, false, false, true, false},
        {{"WfmStereoStatus"}, false, false, false, true},
        {{"HaveExclusiveControl", "SupportsRemoteInformation"}, false, false, false, false},
        {{"HaveExclusiveControl", "SupportsRemoteInformation", "Started"}, false, true, false, false},
        {{"HdrModeActive", "OverloadActive", "WfmStereoStatus", "HaveExclusiveControl",
          "SupportsRemoteInformation", "Started"},
         true,
         true,
         true,
         true},
    };
    for (const auto& c : cases) {
        for (const char* member : {"HdrModeActive", "OverloadActive", "WfmStereoStatus",
                                   "HaveExclusiveControl", "SupportsRemoteInformation", "Started"}) {
            Set(member, false);
        }
        std::string label;
        for (const char* member : c.on) {
            Set(member, true);
            label += std::string(member) + " ";
        }
        EXPECT_EQ(Item("HdrBadge")->isVisible(), c.hdr) << label;
        EXPECT_EQ(Item("ControlBadge")->isVisible(), c.control) << label;
        EXPECT_EQ(Item("OverloadBadge")->isVisible(), c.overload) << label;
        EXPECT_EQ(Item("StereoBadge")->isVisible(), c.stereo) << label;
    }
}

TEST_F(MainRadioViewFakeTest, AVirtualReceiverPaneShowsOnlyTheDisplaySettingsToggleOfTheLeftGroup) {
    Set("IsMainReceiver", false);
    Set("ShowDeviceControls", false);
    std::vector<std::string> shown;
    for (QQuickItem* child : Item("ToolBarLeft")->childItems()) {
        if (child->isVisible()) {
            shown.push_back(child->objectName().toStdString());
        }
    }
    EXPECT_EQ(shown, std::vector<std::string>{"DisplaySettingsButton"});
    // The main pane shows them all.
    Set("IsMainReceiver", true);
    Set("ShowDeviceControls", true);
    int visible = 0;
    for (QQuickItem* child : Item("ToolBarLeft")->childItems()) {
        visible += child->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(visible, 8);
}

// The side bar's labels of the dialog text class take its size, wrapping and bottom margin; the
// others, and the read-outs, keep the side bar's plain text unless their row names the class. A
// read-out of the class wraps only between words, so its number never splits.
TEST_F(MainRadioViewFakeTest, SideBarLabelsOfTheDialogTextClassTakeItsSizeWrappingAndMargin) {
    std::vector<QQuickItem*> texts;
    std::vector<QQuickItem*> pending{window_->rootObject()};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (item->inherits("QQuickText") && item->property("styleClass").isValid()) {
            texts.push_back(item);
        }
        for (QQuickItem* child : item->childItems()) {
            pending.push_back(child);
        }
    }
    auto labelOf = [&](const char* text) -> QQuickItem* {
        for (QQuickItem* item : texts) {
            if (item->property("text").toString() == QLatin1String(text)) {
                return item;
            }
        }
        return nullptr;
    };
    auto valueOf = [&](const char* row) -> QQuickItem* {
        QQuickItem* found = Item(row);
        return found ? found->property("valueText").value<QQuickItem*>() : nullptr;
    };
    const struct {
        const char* name;
        QQuickItem* text;
        bool classed;
    } kCases[] = {
        {"Mode", labelOf("Mode"), true},
        {"Step Snap", labelOf("Step Snap"), true},
        {"AGC Threshold", labelOf("AGC Threshold"), true},
        {"Audio Device", labelOf("Audio Device"), true},
        {"WFM High Cut", labelOf("WFM High Cut"), true},
        {"Spectrum Gradient", labelOf("Spectrum Gradient"), true},
        {"WFM Low Cut", labelOf("WFM Low Cut"), false},
        {"Peak Threshold", labelOf("Peak Threshold"), false},
        {"Antenna", labelOf("Antenna"), false},
        {"WFM Low Cut read-out", valueOf("WfmLowCut"), true},
        {"WFM High Cut read-out", valueOf("WfmHighCut"), true},
        {"Peak Threshold read-out", valueOf("PeakThreshold"), true},
        {"AGC Threshold read-out", valueOf("AgcThreshold"), false},
    };
    const std::set<std::string> readOuts{"WFM Low Cut read-out", "WFM High Cut read-out",
                                         "Peak Threshold read-out", "AGC Threshold read-out"};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, nullptr);
        EXPECT_EQ(c.text->property("styleClass").toString(),
                  c.classed ? QStringLiteral("Dialog_TextBlock") : QString());
        EXPECT_EQ(c.text->property("textFormat").toInt(), int(Qt::PlainText));
        const QFont font = c.text->property("font").value<QFont>();
        const int wrap = c.text->property("wrapMode").toInt();
        if (c.classed) {
            EXPECT_EQ(font.pixelSize(), 14);
            // A read-out's number never splits across lines; labels wrap anywhere.
            EXPECT_EQ(wrap, readOuts.count(c.name) ? 1 : 4);  // Text.WordWrap : Text.Wrap
        } else {
            EXPECT_EQ(wrap, 0);  // Text.NoWrap
        }
    }
    // The low cut's largest value stays one number in its 50-pixel column. (The stand-in view
    // model is no MainRadioViewModel, so the side bar shows none of its values: the read-out is
    // given the text.)
    QQuickItem* lowCut = valueOf("WfmLowCut");
    lowCut->setProperty("text", QStringLiteral("1000"));
    EXPECT_EQ(lowCut->width(), 50);
    EXPECT_EQ(lowCut->property("lineCount").toInt(), 1);
    // The class's bottom margin: the label stands 6 above its row's bottom edge or more.
    QQuickItem* label = labelOf("Mode");
    ASSERT_NE(label, nullptr);
    QQuickItem* row = label->parentItem();
    EXPECT_GE(row->height() - (label->y() + label->height()), 6 - 0.01);
}

namespace identifier_badges {

// The bounding box of the pixels that differ between two grabs, inside the area; empty when none.
QRectF Changed(const QImage& before, const QImage& after, const QRect& area) {
    int left = area.right() + 1, top = area.bottom() + 1, right = area.left() - 1, bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    return left <= right ? QRectF(left, top, right - left + 1, bottom - top + 1) : QRectF();
}

QRectF SceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A grab of the window once two in a row are the same: a resize, the splitter's height and a
// layout pass can take more than one frame to arrive, and a grab in between differs from the
// next by more than the name.
QImage SettledGrab(QQuickView& window) {
    QImage last = window.grabWindow();
    for (int k = 0; k < 100; ++k) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QImage next = window.grabWindow();
        if (next == last) {
            return next;
        }
        last = std::move(next);
    }
    return last;
}

}  // namespace identifier_badges

// The spectrum draws the RDS name on the tuned line, 30 above the plot's bottom. On a low
// spectrum row that is the height of the badges' row, so a station under the badges had its name
// and "Stereo" on the same pixels. The name now moves just off the visible badges, on its own line;
// wherever it covers none (no badge, a tall row, a station elsewhere) it stays where it was.
// The name's pixels are found as the difference between grabs with and without it.
TEST_F(MainRadioViewFakeTest, TheStationNameKeepsOffTheVisibleBadgesAndStaysPutElsewhere) {
    using namespace identifier_badges;
    struct Case {
        const char* label;
        int windowWidth;
        double spectrumHeight;
        bool mirrored, stereo, overload;
        const char* under;  // the badge whose place the station sits under; null: the middle
        bool moves;
    } cases[] = {
        {"no badge, under the Stereo place", 1400, 140, false, false, false, "StereoBadge", false},
        {"Stereo", 1400, 140, false, true, false, "StereoBadge", true},
        {"Stereo, station in the middle", 1400, 140, false, true, false, nullptr, false},
        {"Stereo, tall spectrum", 1400, 320, false, true, false, "StereoBadge", false},
        {"Stereo and Overload, under Overload", 1400, 140, false, true, true, "OverloadBadge", true},
        {"Stereo and Overload, under Stereo", 1400, 140, false, true, true, "StereoBadge", true},
        {"mirrored, Stereo", 1400, 140, true, true, false, "StereoBadge", true},
        {"mirrored, no badge", 1400, 140, true, false, false, "StereoBadge", false},
        {"crowded pane, Stereo", 760, 140, false, true, false, "StereoBadge", true},
    };
    Set("RdsDecoderEnable", true);
    Set("RdsAvailable", true);
    Set("Started", true);
    // The signal-level bar over the spectrum's left end moves on its own once started; the grabs
    // must differ by the name alone.
    Set("SMeterIsVisible", false);
    Set("MeasurementIsVisible", false);
    QQuickItem* spectrum = Item("Spectrum");
    ASSERT_TRUE(spectrum);
    for (const Case& c : cases) {
        window_->resize(c.windowWidth, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->rootObject()->width() == c.windowWidth; }, 10000))
            << c.label;
        Set("DisplaySpectrumViewHeight", c.spectrumHeight);
        Set("OverlayCanvasFlowDirection", int(c.mirrored ? Qt::RightToLeft : Qt::LeftToRight));
        Set("WfmStereoStatus", false);
        Set("OverloadActive", false);
        Set("StationIdentifier", QString());
        // A badge has its place while hidden, so the station can be put under it first.
        double frequency = 100000000.0;
        if (c.under != nullptr) {
            const QQuickItem* badge = Item(c.under);
            const QPointF middle =
                spectrum->mapFromItem(badge, QPointF(badge->width() / 2, badge->height() / 2));
            frequency += (middle.x() / spectrum->width() - 0.5) * 2000000.0;
        }
        Set("DeviceTunedFrequency", frequency);
        const QRect area = SceneRect(spectrum).toAlignedRect();
        const double plotBottom = SceneRect(spectrum).bottom() - 38;

        const QImage bare = SettledGrab(*window_);
        Set("StationIdentifier", "VELTRIX");
        const QRectF where = Changed(bare, SettledGrab(*window_), area);
        ASSERT_FALSE(where.isEmpty()) << c.label;
        // Where the name always went: its text ends 30 above the plot's bottom.
        EXPECT_LE(where.bottom(), plotBottom - 30 + 1) << c.label;
        EXPECT_GE(where.top(), plotBottom - 30 - 20) << c.label;

        Set("WfmStereoStatus", c.stereo);
        Set("OverloadActive", c.overload);
        const QImage named = SettledGrab(*window_);
        Set("StationIdentifier", QString());
        const QImage unnamed = SettledGrab(*window_);
        const QRectF now = Changed(unnamed, named, area);
        ASSERT_FALSE(now.isEmpty()) << c.label;

        std::vector<QRectF> badges;
        bool covered = false;
        for (const char* name : {"HdrBadge", "ControlBadge", "OverloadBadge", "StereoBadge"}) {
            const QQuickItem* badge = Item(name);
            if (badge->isVisible()) {
                badges.push_back(SceneRect(badge));
                covered = covered || badges.back().intersects(where);
            }
        }
        EXPECT_EQ(covered, c.moves) << c.label << ": the case does not show what it means to";
        for (const QRectF& badge : badges) {
            EXPECT_FALSE(badge.intersects(now)) << c.label;
        }
        if (c.moves) {
            EXPECT_EQ(now.left(), where.left()) << c.label << ": off its frequency line";
            EXPECT_EQ(now.width(), where.width()) << c.label;
            EXPECT_LE(now.bottom(), plotBottom) << c.label << ": ran into the axis";
        } else {
            EXPECT_EQ(now, where) << c.label << ": moved with nothing to keep off";
        }
    }
}

// A pane floated out or docked back gets its new view before the old one goes: the old one leaves
// the new one's file picker in place (else Start on the file entry asked nobody), and only a view
// that goes with its own picker still set takes it away.
TEST(MainRadioViewPicker, AViewThatGoesAfterItsSuccessorLeavesTheSuccessorsPicker) {
    MainRadioViewModel pane(MainRadioViewModel::Services{});
    auto docked = std::make_unique<MainRadioView>();
    docked->setViewModel(&pane);
    const std::shared_ptr<IqFilePicker> dockedPicker = pane.IqFilePickerInUse();
    ASSERT_NE(dockedPicker, nullptr);
    MainRadioView floated;
    floated.setViewModel(&pane);
    const std::shared_ptr<IqFilePicker> floatedPicker = pane.IqFilePickerInUse();
    ASSERT_NE(floatedPicker, nullptr);
    ASSERT_NE(floatedPicker, dockedPicker);
    docked.reset();
    EXPECT_EQ(pane.IqFilePickerInUse(), floatedPicker);
    floated.setViewModel(nullptr);
    EXPECT_EQ(pane.IqFilePickerInUse(), nullptr);
}

}  // namespace
