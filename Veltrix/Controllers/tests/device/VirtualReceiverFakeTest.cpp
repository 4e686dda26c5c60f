// Virtual receivers and the secondary path against a scripted front end, whose centre frequency
// can move (a recording's cannot).

#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix/Controllers/ColourPaletteController.h"
#include "Veltrix/Controllers/DisplayRouterController.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProvider.h"
#include "Veltrix/Models/tests/ModelsTestSupport.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace virtual_receiver_fake_test {

namespace {

using device_test::ScriptedBackend;
using Backend = veltrix::ICoreRadioBackend;

// Only the refresh of the device list is waited for here; the other effects are checked directly
// after the call.
constexpr int kWaitMs = 20000;

// Runs the controllers against the scripted backend, with no real engine behind them. Tests change
// backend_.script in the middle of a run to make the next call fail or succeed, then compare the
// controllers' state with the calls recorded.
class VirtualReceiverFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Backend::Device device;
        device.type = "Tolvan";
        device.deviceType = Backend::DeviceType::IqDevice;
        device.displayName = "Tolvan Duo";
        device.id = "tolvan-duo";
        // Lets the tests add a secondary path to this device. It is the only entry in the list, so
        // index 0 is the one valid choice.
        device.hasSecondaryReceiver = true;
        backend_.devices = {device};
        host_ = std::make_unique<ModuleController>(
            ModuleController::Services{store_, globalSettings_, router_, agcProfiles_, palettes_});
        path_ =
            std::make_unique<RadioDeviceController>(backend_, nullptr, &router_, host_.get(), &agcProfiles_);
        path_->RefreshDeviceList();
        ASSERT_TRUE(QTest::qWaitFor([this] { return path_->RefreshDevicesComplete(); }, kWaitMs));
    }
    void TearDown() override {
        // The path uses the host, so it goes first; the backend is a member declared ahead of both
        // and outlives them.
        path_.reset();
        host_.reset();
    }

    // A started path with one started virtual receiver in AM at 10 kHz.
    VirtualReceiverController* StartedVrx() {
        path_->Start(0);
        // Expectations rather than assertions, because the fatal kind returns without a value and
        // can be used only in void functions.
        EXPECT_TRUE(path_->Started());
        auto* vrx = dynamic_cast<VirtualReceiverController*>(path_->AddVirtualReceiver());
        EXPECT_NE(vrx, nullptr);
        vrx->Start(-1);
        vrx->SetDemodulator(::Demodulator::AM);
        vrx->SetFilterBandwidth(10'000);
        return vrx;
    }
    bool KnownToHost(const std::string& name) const {
        // FindSource needs somewhere to put the identifiers, but only whether the name was found
        // matters here.
        DeviceIdentifier device{};
        VrxIdentifier vrx{};
        return host_->FindSource(name, device, vrx);
    }
    bool KnownToRouter(const std::string& name) const {
        // Kept in a local so that both iterators of the search belong to the same list.
        const auto sources = router_.AvailableSources();
        return std::find(sources.begin(), sources.end(), name) != sources.end();
    }

    ScriptedBackend backend_;
    models_test::InMemorySettingsStore store_;
    GlobalSettingsProvider globalSettings_{store_};
    DisplayRouterController router_;
    AudioAgcProfilesController agcProfiles_{globalSettings_};
    ColourPaletteController palettes_{globalSettings_};
    std::unique_ptr<ModuleController> host_;
    std::unique_ptr<RadioDeviceController> path_;
};

TEST_F(VirtualReceiverFakeTest, AVirtualReceiverFollowsTheParentsCentreAndStaysInsideTheBand) {
    auto* vrx = StartedVrx();
    // 250 kHz above the centre. When the centre moves up by 100 kHz the receiver keeps this
    // distance and lands on 100.35 MHz.
    vrx->SetDeviceTunedFrequency(100'250'000);
    ASSERT_EQ(vrx->DeviceTunedFrequency(), 100'250'000u);

    backend_.ClearCalls();
    path_->SetDeviceCenterFrequency(100'100'000);
    EXPECT_EQ(vrx->DeviceTunedFrequency(), 100'350'000u);
    // The one call is the path's own. A second would mean that the receiver had tried to retune
    // the device while following it.
    EXPECT_EQ(backend_.CallsTo("SetDeviceCenterFrequency(").size(), 1u)
        << "the receiver never moves the centre";

    // A frequency chosen while stopped is kept as it is; the next move of the centre brings it
    // back to the edge of the band, less half the AM passband.
    vrx->Stop();
    vrx->SetDeviceTunedFrequency(101'500'000);
    vrx->Open();
    vrx->Start(-1);
    path_->SetDeviceCenterFrequency(100'200'000);
    // Keeping its distance of 1.4 MHz would put the receiver at 101.6 MHz, but the band now ends
    // at 101.2 MHz; less 5 kHz that gives 101.195 MHz.
    EXPECT_EQ(vrx->DeviceTunedFrequency(), 101'195'000u);
}

TEST_F(VirtualReceiverFakeTest, TuningIsLimitedToTheBandForEachDemodulator) {
    auto* vrx = StartedVrx();
    struct Case {
        ::Demodulator demodulator;
        uint32_t bandwidth;
        uint64_t lowest;
        uint64_t highest;
    };
    // The limit depends on which side of the carrier the passband lies. AM gives up half its
    // bandwidth at both ends, USB the full 3 kHz at the top only, and LSB the full 3 kHz at the
    // bottom only.
    for (const Case c : {Case{::Demodulator::AM, 10'000, 99'005'000, 100'995'000},
                         Case{::Demodulator::USB, 3'000, 99'000'000, 100'997'000},
                         Case{::Demodulator::LSB, 3'000, 99'003'000, 101'000'000}}) {
        SCOPED_TRACE(static_cast<int>(c.demodulator));
        vrx->SetDemodulator(c.demodulator);
        vrx->SetFilterBandwidth(c.bandwidth);
        // Far below the band, as 110 MHz is far above it, so the frequency read back is the limit
        // itself.
        vrx->SetDeviceTunedFrequency(90'000'000);
        EXPECT_EQ(vrx->DeviceTunedFrequency(), c.lowest);
        vrx->SetDeviceTunedFrequency(110'000'000);
        EXPECT_EQ(vrx->DeviceTunedFrequency(), c.highest);
    }
}

TEST_F(VirtualReceiverFakeTest, ARefusedNotchLeavesTheTableAsItWas) {
    auto* vrx = StartedVrx();
    uint32_t id = 99;
    // Refusal is switched on for the insertion and later for the move, as each must leave the
    // controller's table in step with the engine. The first value of an entry is its offset, which
    // has to stay at 1,000 after the refused move to 2,000.
    backend_.script.acceptNotches = false;
    EXPECT_FALSE(vrx->InsertReceiverNotch(1'000, 500, id));
    EXPECT_TRUE(vrx->ActiveNotches().empty());

    backend_.script.acceptNotches = true;
    ASSERT_TRUE(vrx->InsertReceiverNotch(1'000, 500, id));
    backend_.script.acceptNotches = false;
    EXPECT_FALSE(vrx->SetReceiverNotchOffset(id, 2'000));
    ASSERT_EQ(vrx->ActiveNotches().size(), 1u);
    EXPECT_EQ(vrx->ActiveNotches().at(id).first, 1'000);

    // Close takes the receiver and its notches out of the engine.
    vrx->Close();
    EXPECT_TRUE(vrx->ActiveNotches().empty());
    EXPECT_EQ(backend_.CallsTo("RemoveReceiver(").size(), 1u);
}

TEST_F(VirtualReceiverFakeTest, DeviceMembersAreRefusedAndAGoneDeviceLeavesTheReceiverStopped) {
    auto* vrx = StartedVrx();
    // True only for an exception with exactly this text. A call that returns normally, or fails
    // with another message, gives false, so an unrelated error does not pass for the intended
    // refusal.
    const auto refuses = [](auto call) {
        try {
            call();
        } catch (const std::exception& error) {
            return std::string(error.what()) == "This should not be called";
        }
        return false;
    };
    EXPECT_TRUE(refuses([&] { vrx->RefreshDeviceList(); }));
    EXPECT_TRUE(refuses([&] { vrx->AddSecondaryDevice(); }));
    EXPECT_TRUE(refuses([&] { vrx->RemoveSecondaryDevice(); }));
    EXPECT_TRUE(refuses([&] { vrx->SetHdrEnable(true); }));
    EXPECT_TRUE(refuses([&] { vrx->SetSeek(1); }));
    EXPECT_TRUE(refuses([&] { vrx->UpdateIqFileName("x.wav"); }));

    // Closing the device behind the receiver's back: its Stop skips the engine but still ends.
    path_->Close();
    // Cleared after the path has closed, so that calls made by the closing itself are not held
    // against the receiver.
    backend_.ClearCalls();
    vrx->Stop();
    vrx->Close();
    EXPECT_FALSE(vrx->ReceiverStarted());
    // A handle of 0 means that the receiver holds nothing in the engine.
    EXPECT_EQ(vrx->ReceiverHandle(), 0u);
    EXPECT_TRUE(backend_.CallsTo("StopReceiver(").empty());
    EXPECT_TRUE(backend_.CallsTo("RemoveReceiver(").empty());
}

TEST_F(VirtualReceiverFakeTest, TheSecondaryPathFollowsThePrimarysStateEvenAfterAFailedStart) {
    ASSERT_TRUE(path_->HasSecondaryDevice(0));
    // An index outside the list is answered with false, not with an exception.
    EXPECT_FALSE(path_->HasSecondaryDevice(-1));
    EXPECT_FALSE(path_->HasSecondaryDevice(1));
    IRadioDeviceController* secondary = path_->AddSecondaryDevice();
    ASSERT_NE(secondary, nullptr);
    EXPECT_TRUE(secondary->IsSecondaryDevice());
    EXPECT_TRUE(KnownToRouter("Secondary SP"));
    EXPECT_TRUE(KnownToHost("Secondary SP"));
    // Caught by hand because the message is checked too. If nothing is thrown, ADD_FAILURE marks
    // the test as failed.
    try {
        path_->AddSecondaryDevice();
        ADD_FAILURE() << "a second secondary path was made";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Secondary device should be null");
    }

    // Only the primary's start succeeds.
    backend_.script.startsAllowed = 1;
    path_->Start(0);
    ASSERT_TRUE(path_->Started());
    EXPECT_FALSE(secondary->Started());
    // The primary's successful start and the secondary's refused one, which shows that the
    // secondary was tried.
    EXPECT_EQ(backend_.CallsTo("StartDevice(").size(), 2u);

    // Stopping the primary must not start the secondary that failed.
    backend_.script.startsAllowed = 100;
    // Start works as a switch: on a started path it stops the device. The allowance was raised
    // first, so a mistaken start of the secondary would succeed and be noticed, and the count of
    // calls must stay at two.
    path_->Start(0);
    EXPECT_FALSE(path_->Started());
    EXPECT_FALSE(secondary->Started());
    EXPECT_EQ(backend_.CallsTo("StartDevice(").size(), 2u);

    // From a stopped state the same call starts both paths, and the next one stops both, so the
    // earlier failure has left nothing behind.
    path_->Start(0);
    EXPECT_TRUE(path_->Started());
    EXPECT_TRUE(secondary->Started());
    path_->Start(0);
    EXPECT_FALSE(path_->Started());
    EXPECT_FALSE(secondary->Started());

    path_->RemoveSecondaryDevice();
    EXPECT_FALSE(KnownToRouter("Secondary SP"));
    EXPECT_FALSE(KnownToHost("Secondary SP"));
    // Removal clears the way for a new secondary path, where a second one alongside the first was
    // refused above.
    EXPECT_NE(path_->AddSecondaryDevice(), nullptr);
}

TEST_F(VirtualReceiverFakeTest, VirtualReceiversStopAndStartWithTheirDevice) {
    auto* vrx = StartedVrx();
    EXPECT_TRUE(KnownToRouter("Primary SP-VRX0"));
    EXPECT_TRUE(KnownToHost("Primary SP-VRX0"));
    // Stops the started device and its receiver with it. The stopped receiver leaves the router's
    // sources but is not removed: the next Start brings back the same object under the same name.
    path_->Start(0);
    EXPECT_FALSE(vrx->ReceiverStarted());
    EXPECT_FALSE(KnownToRouter("Primary SP-VRX0"));
    path_->Start(0);
    EXPECT_TRUE(vrx->ReceiverStarted());
    EXPECT_TRUE(KnownToRouter("Primary SP-VRX0"));

    path_->RemoveVirtualReceiver(vrx);
    EXPECT_FALSE(KnownToRouter("Primary SP-VRX0"));
    EXPECT_FALSE(KnownToHost("Primary SP-VRX0"));
    // The path is itself a device controller, so the call compiles, but it is not one of its own
    // virtual receivers and has to be rejected.
    EXPECT_THROW(path_->RemoveVirtualReceiver(path_.get()), std::invalid_argument);
}

}  // namespace

}  // namespace virtual_receiver_fake_test
