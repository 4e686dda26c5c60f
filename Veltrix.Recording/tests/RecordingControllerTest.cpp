// The pane over a real device controller and a recorded backend: an IQ recording switches the
// engine's IQ delivery on at its start and off at its stop, once each, also when the selected
// source is a virtual receiver (whose device delivers the IQ).
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"

namespace recording_controller_test {

using Backend = veltrix::ICoreRadioBackend;

// The fixture builds a chain: the scripted backend offers one IQ device, the device controller
// starts it, and the view model finds it through the module host. The backend notes its calls as
// text, which is what the test examines.
class RecordingControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Backend::Device device;
        device.type = "Tolvan";
        device.deviceType = Backend::DeviceType::IqDevice;
        device.displayName = "Tolvan Duo";
        device.id = "tolvan-duo";
        backend_.devices = {device};
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        // The device list arrives later, so the event loop has to run until the refresh is
        // complete; only then does index 0 name the device.
        path_->RefreshDeviceList();
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, 20000));
        path_->Start(0);
        ASSERT_TRUE(path_->Started());
        model_ = std::make_unique<RecordingViewModel>();
        model_->SetModuleController(host_.get());
        model_->SetPathName(dir_.path());
        // Type 1 is IQ. It is chosen before the test toggles anything, so the recordings ask for
        // the device's IQ rather than for receiver audio.
        model_->SetSelectedTypeIndex(1);
        // The receiver was started before the model existed, so the test passes on the "Started"
        // notice itself.
        model_->OnReceiverPropertyChanged(DeviceIdentifier::Primary, VrxIdentifier::None, PrimarySourceName,
                                          "Started");
    }
    // The reverse of the order of creation: the model and the device controller were given plain
    // pointers to the host, so the host goes last.
    void TearDown() override {
        model_.reset();
        path_.reset();
        host_.reset();
    }
    // The backend's calls in order, with their arguments in the text, so a switch can be told as
    // on or off by looking for "true" or "false".
    std::vector<std::string> IqSwitches() const { return backend_.CallsTo("SetDeviceIqCallbackEnable("); }

    device_test::ScriptedBackend backend_;
    // The declaration order matters: the settings provider is built on the store, and the profiles
    // and palettes on the provider.
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
    QTemporaryDir dir_;
    std::unique_ptr<RecordingViewModel> model_;
};

// The list holds the main receiver and the virtual one. For both the switch must reach the same
// device, since the virtual receiver has no IQ stream of its own.
TEST_F(RecordingControllerTest, AnIqRecordingSwitchesTheDevicesIqOnAndOffOnceAlsoForAVirtualReceiver) {
    auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
    ASSERT_NE(vrx, nullptr);
    vrx->Start(-1);
    const auto sources = model_->ActiveSources();
    for (const QString& source : sources) {
        SCOPED_TRACE(source.toStdString());
        model_->SetSelectedSourceIndex(static_cast<int>(sources.indexOf(source)));
        ASSERT_EQ(model_->SelectedSourceName(), source);
        // Forgets what starting the device and changing the source did, so the counts of 1 and 2
        // below belong to this recording alone.
        backend_.ClearCalls();
        model_->ToggleRecording();
        ASSERT_TRUE(model_->IsRecording());
        // Asserted before the entry is read, as index 0 exists only if a call was made. No wait is
        // needed: the switch happens within the toggle.
        ASSERT_EQ(IqSwitches().size(), 1u);
        EXPECT_NE(IqSwitches()[0].find("true"), std::string::npos) << IqSwitches()[0];
        model_->ToggleRecording();
        ASSERT_FALSE(model_->IsRecording());
        ASSERT_EQ(IqSwitches().size(), 2u);
        EXPECT_NE(IqSwitches()[1].find("false"), std::string::npos) << IqSwitches()[1];
    }
    // Without this an empty or short list would let the loop pass without having tested the
    // virtual receiver.
    EXPECT_EQ(sources.size(), 2);
}

}  // namespace recording_controller_test
