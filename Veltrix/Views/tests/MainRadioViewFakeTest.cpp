// The pane's layout over a stand-in view model whose values the test sets: badges and the tool
// bar's left group follow their terms.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlPropertyMap>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QTest>

#include <memory>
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
// others, and the read-outs, keep the side bar's plain text unless their row names the class.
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
            EXPECT_EQ(wrap, 4);  // Text.Wrap
        } else {
            EXPECT_EQ(wrap, 0);  // Text.NoWrap
        }
    }
    // The class's bottom margin: the label stands 6 above its row's bottom edge or more.
    QQuickItem* label = labelOf("Mode");
    ASSERT_NE(label, nullptr);
    QQuickItem* row = label->parentItem();
    EXPECT_GE(row->height() - (label->y() + label->height()), 6 - 0.01);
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
