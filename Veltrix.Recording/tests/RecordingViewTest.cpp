// The Recording pane's layout over its real model, the module host and a stand-in main receiver.
#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <memory>

#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix.Recording/tests/RecordingTestSupport.h"
#include "testing/ModulePaneHost.h"
#include "testing/PaneViewWindow.h"

// Qt generates these registration functions with the QML modules. They are declared here, outside
// the namespace, so that their addresses can be taken below.
void qml_register_types_Veltrix_Recording();
void qml_register_types_Veltrix_Themes();

namespace recording_view_test {

// Shows the real QML pane in a window and drives it by clicks, looking items up by name. The gate
// lets a test stall the model's file writer.
class RecordingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        using Registration = void (*)();
        // Taking the addresses keeps the linker from leaving the registration code out of a static
        // library; volatile keeps the unused array itself from being dropped.
        static volatile Registration keep[] = {&qml_register_types_Veltrix_Recording,
                                               &qml_register_types_Veltrix_Themes};
        (void)keep;
        model_ = std::make_unique<RecordingViewModel>(recording_test::GatedWriters(gate_));
        model_->SetModuleController(&host_.moduleController);
        model_->SetPathName(dir_.path());
        window_ = std::make_unique<pane_view_window::PaneViewWindow>(
            QStringLiteral("qrc:/qt/qml/Veltrix/Recording/Views/RecordingView.qml"), model_.get(),
            QSize(460, 600));
    }
    // The gate opens first, since a writer still held at it could not finish and the model's end
    // might wait for it. The window goes before the model it displays.
    void TearDown() override {
        gate_->Set(true);
        window_.reset();
        model_.reset();
    }
    // Both steps are needed: the first sets the receiver's state, the second tells the model to
    // look at it.
    void Start() {
        host_.primary.SetStarted(true);
        model_->OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "Started");
    }
    bool Enabled(const char* name) { return window_->Required(name).isEnabled(); }
    bool Visible(const char* name) { return window_->Required(name).isVisible(); }

    module_pane_host::Host host_;
    QTemporaryDir dir_;
    std::shared_ptr<recording_test::GateSink::Gate> gate_ =
        std::make_shared<recording_test::GateSink::Gate>();
    std::unique_ptr<RecordingViewModel> model_;
    std::unique_ptr<pane_view_window::PaneViewWindow> window_;
};

// Follows one session from a disabled button through a recording to its stop, so each part depends
// on the state left by the one before.
TEST_F(RecordingViewTest, RecordWaitsForTheReceiverAndRecordingLocksTypeAndSourceAndShowsTheStopGlyph) {
    auto& w = *window_;
    EXPECT_FALSE(Enabled("RecordingStartStopButton"));
    EXPECT_FALSE(Enabled("RecordingSettingsButton"));
    EXPECT_TRUE(Visible("RecordingCircleIcon"));
    // A click on the disabled button must have no effect, whatever the pane shows.
    w.Click(w.At("RecordingStartStopButton"));
    EXPECT_FALSE(model_->IsRecording());

    Start();
    ASSERT_TRUE(Enabled("RecordingStartStopButton"));
    {
        // Reads the pixel at the point where the button is clicked: an icon may count as visible
        // and yet not be painted.
        const QImage image = w.Window().grabWindow();
        const QColor glyph = image.pixelColor(w.At("RecordingStartStopButton"));
        EXPECT_GT(glyph.red(), 200) << "the record button shows its red circle";
        EXPECT_LT(glyph.green(), 80);
    }
    w.Click(w.At("RecordingSettingsButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Visible("RecordingTypeList"); }, 10000));
    EXPECT_TRUE(Enabled("RecordingTypeList"));
    EXPECT_TRUE(Enabled("RecordingSquelchSwitch"));
    w.Click(w.At("RecordingStartStopButton"));
    // The press outside closed the pop-up; the click itself reached the button only if it did.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Visible("RecordingTypeList"); }, 10000));
    EXPECT_FALSE(w.Required("RecordingSettingsButton").property("checked").toBool());
    // Either outcome of the first click is accepted. The second is sent only when needed, as it
    // would otherwise stop the recording again.
    if (!model_->IsRecording()) {
        w.Click(w.At("RecordingStartStopButton"));
    }
    ASSERT_TRUE(model_->IsRecording());
    EXPECT_TRUE(Visible("RecordingStopIcon"));
    EXPECT_FALSE(Visible("RecordingCircleIcon"));
    // Changing the type or the source would alter what goes into the open file, so both lists are
    // locked; the preroll switch stays usable.
    EXPECT_FALSE(Enabled("RecordingTypeList"));
    EXPECT_FALSE(Enabled("RecordingSourceList"));
    EXPECT_TRUE(Enabled("RecordingPrerollSwitch"));
    EXPECT_FALSE(Visible("RecordingOverflowsText"));

    // The writer stalls: blocks beyond the ring are lost, and the pane says so.
    gate_->Set(false);
    for (int i = 0; i < 20; ++i) {
        model_->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None,
                                         std::vector<float>(960, 0.1f), false);
    }
    // Opened before the click, because stopping writes out the blocks still in the ring and would
    // be held at a shut gate.
    gate_->Set(true);
    w.Click(w.At("RecordingStartStopButton"));
    EXPECT_FALSE(model_->IsRecording());
    // How many were lost is left open; the text only has to show the same number as the model.
    EXPECT_GT(model_->Overflows(), 0);
    EXPECT_TRUE(Visible("RecordingOverflowsText"));
    EXPECT_EQ(w.Required("RecordingOverflowsText").property("text").toString(),
              QString::number(model_->Overflows()));
}

// IQ blocks reach the model without a mute flag, so there is nothing for the squelch option to act
// on. Going back to type 0, audio, must enable the switch again.
TEST_F(RecordingViewTest, UseSquelchIsOffForIq) {
    Start();
    model_->SetSelectedTypeIndex(1);
    EXPECT_FALSE(Enabled("RecordingSquelchSwitch"));
    EXPECT_EQ(window_->Required("RecordingTypeText").property("text").toString(), "IQ");
    model_->SetSelectedTypeIndex(0);
    EXPECT_TRUE(Enabled("RecordingSquelchSwitch"));
}

}  // namespace recording_view_test
