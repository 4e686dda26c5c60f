// The device path against a scripted front end: tuning, the setter rule, the clamps, the restore
// of the hardware state, the faults mended and the firmware-version check.

#include <gtest/gtest.h>
#include <QtCore/QPromise>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/tests/device/ScriptedBackend.h"
#include "Veltrix/Models/HardwareSettingsModel.h"
#include "Veltrix/Shell/MessageBox.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace radio_device_controller_fake_test {

namespace {

using device_test::ScriptedBackend;
using Backend = veltrix::ICoreRadioBackend;

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so the full 20
// seconds pass only when a wait fails.
constexpr int kWaitMs = 20000;

// The id is also the key under which the restore test stores and reads this device's state in
// ScriptedBackend::deviceStates, so the two must stay equal.
Backend::Device HardwareEntry() {
    Backend::Device device;
    device.type = "Tolvan";
    device.deviceType = Backend::DeviceType::IqDevice;
    device.displayName = "Tolvan RSP";
    device.id = "tolvan-1";
    return device;
}

// The device type stays at its default here. The file to play gets into the id later, through the
// answered file dialog or UpdateIqFileName, and the file tests check the id for it.
Backend::Device FileEntry() {
    Backend::Device device;
    device.type = "FILE";
    device.displayName = "IQ File";
    device.id = "";
    return device;
}

// One device path over its own scripted backend, with the notifications it raised.
struct Path {
    // The script is filled in before the controller is built, so limits and stored states are in
    // place for its first call. The refresh completes asynchronously; qWaitFor runs the event loop
    // until the list is there, and only then can a test start an entry by its index. An empty
    // configure function is skipped.
    explicit Path(const std::function<void(ScriptedBackend&)>& configure = {},
                  std::vector<Backend::Device> devices = {HardwareEntry()}) {
        backend.devices = std::move(devices);
        if (configure) {
            configure(backend);
        }
        controller = std::make_unique<RadioDeviceController>(backend, nullptr, nullptr, nullptr, nullptr);
        // Subscribed before the refresh, so notices also holds the names raised while the list
        // loads and the device starts. A test that counts notifications calls Clear first. The
        // handler captures this, which is sound because the destructor and the unique_ptr leave
        // Path neither copyable nor movable.
        controller->PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) { notices.push_back(name); });
        controller->RefreshDeviceList();
        EXPECT_TRUE(QTest::qWaitFor([this] { return controller->RefreshDevicesComplete(); }, kWaitMs));
    }
    // The controller must go first. Members are destroyed in reverse order of declaration, so
    // without this reset notices would die before the controller, and a notification raised during
    // its teardown would write to a dead vector.
    ~Path() { controller.reset(); }

    // Reads Started() right after the call, so it suits only entries whose start finishes within
    // Start. The tests with a file entry or a version check call the controller directly and wait.
    bool Start(int index = 0) {
        controller->Start(index);
        return controller->Started();
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(notices.begin(), notices.end(), name));
    }
    // Matches from the start of the recorded text. Ending the prefix with "(" keeps out calls
    // whose names merely begin the same way, and adding the arguments counts one exact call.
    int CallCount(const std::string& prefix) const {
        return static_cast<int>(backend.CallsTo(prefix).size());
    }
    // Empties both logs but leaves the script and the controller's state alone, so what follows is
    // counted from here on a path that keeps running.
    void Clear() {
        notices.clear();
        backend.ClearCalls();
    }

    ScriptedBackend backend;
    std::unique_ptr<RadioDeviceController> controller;
    std::vector<std::string> notices;
};

TEST(RadioDeviceControllerTuning, TheReceiverMovesInsideTheWindowAndTheFrontEndFollowsOutsideIt) {
    // The last two fields are the expected results. With the 10 kHz AM filter set below, half the
    // filter must fit inside the band: around a 100 MHz centre and a band of 1 MHz to each side,
    // the outermost tunings are 99.005 and 100.995 MHz. Near zero the centre stops at 800 kHz, and
    // the receiver reaches 500 kHz by moving 300 kHz below it.
    struct Case {
        const char* name;
        bool exclusive;
        uint64_t maxCentre;
        float viewScale;
        uint64_t request;
        uint64_t centre;
        uint64_t tuned;
    };
    const Case cases[] = {
        {"inside", true, 2'000'000'000, 1.0f, 100'900'000, 100'000'000, 100'900'000},
        {"upper edge", true, 2'000'000'000, 1.0f, 100'995'000, 100'000'000, 100'995'000},
        {"lower edge", true, 2'000'000'000, 1.0f, 99'005'000, 100'000'000, 99'005'000},
        {"past the edge", true, 2'000'000'000, 1.0f, 101'500'000, 101'500'000, 101'500'000},
        {"floor of the rate", true, 2'000'000'000, 1.0f, 500'000, 800'000, 500'000},
        {"floor when zoomed", true, 2'000'000'000, 4.0f, 200'000, 800'000, 200'000},
        {"capped centre", true, 101'000'000, 1.0f, 102'000'000, 101'000'000, 100'995'000},
        // Without control of the front end its whole band is tuned, also outside a zoomed window;
        // beyond the band the tuning stays.
        {"no control, zoomed, outside the window", false, 2'000'000'000, 4.0f, 100'900'000, 100'000'000,
         100'900'000},
        {"no control, upper band edge", false, 2'000'000'000, 4.0f, 100'995'000, 100'000'000, 100'995'000},
        {"no control, above", false, 2'000'000'000, 1.0f, 101'500'000, 100'000'000, 100'000'000},
        {"no control, below", false, 2'000'000'000, 1.0f, 98'000'000, 100'000'000, 100'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a path of its own, since a case may move the centre and the next one
        // counts on starting from 100 MHz.
        Path path([&](ScriptedBackend& b) {
            b.script.exclusive = c.exclusive;
            b.script.maxCentre = c.maxCentre;
        });
        ASSERT_TRUE(path.Start());
        auto& rdc = *path.controller;
        // Demodulator and filter width come before the tuning, because the width decides how near
        // to the band edge the receiver may go.
        rdc.SetDemodulator(::Demodulator::AM);
        rdc.SetFilterBandwidth(10'000);
        rdc.SetViewScale(c.viewScale);
        ASSERT_EQ(rdc.DeviceTunedFrequency(), 100'000'000u);
        rdc.SetDeviceTunedFrequency(c.request);
        EXPECT_EQ(rdc.DeviceCenterFrequency(), c.centre);
        // The controller's value and the front end's are both compared, so a centre that was shown
        // but never sent would fail here.
        EXPECT_EQ(path.backend.script.centre, c.centre);
        EXPECT_EQ(rdc.DeviceTunedFrequency(), c.tuned);
        // The backend gets the absolute frequency, not the distance from the centre. Device calls
        // carry the leading 1 and receiver calls add the 7, here and in the other expected
        // strings.
        EXPECT_EQ(path.backend.CallsTo("SetReceiverTuneOffset(").back(),
                  "SetReceiverTuneOffset(1, 7, " + std::to_string(c.tuned) + ")");
    }
}

// keepCentre makes the scripted device go on reporting its old centre after a request to move. The
// controller therefore has to go by what the device reports, not by what it asked for, or the axis
// would show a centre that is not there.
TEST(RadioDeviceControllerTuning, ACentreTheDeviceKeepsStaysOnTheAxisAndTheUserIsToldWhy) {
    Path path([](ScriptedBackend& b) { b.script.keepCentre = true; });
    ASSERT_TRUE(path.Start());
    auto& rdc = *path.controller;
    rdc.SetDemodulator(::Demodulator::AM);
    rdc.SetFilterBandwidth(10'000);
    std::vector<std::string> refusals;
    const auto token = rdc.OnTuningRefused().Subscribe([&](const std::string& m) { refusals.push_back(m); });

    // Past the band of the centre kept: nothing moves, and the refusal says so.
    rdc.SetDeviceTunedFrequency(101'500'000);
    // The request does reach the device. The refusal is the outcome of its answer, not of a check
    // made beforehand.
    EXPECT_EQ(path.backend.CallsTo("SetDeviceCenterFrequency(").back(),
              "SetDeviceCenterFrequency(1, 101500000)");
    EXPECT_EQ(rdc.DeviceCenterFrequency(), 100'000'000u);
    EXPECT_EQ(rdc.DeviceTunedFrequency(), 100'000'000u);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("101.500000 MHz was not tuned"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("kept its centre at 100.000000 MHz"), std::string::npos) << refusals[0];

    // Zoomed in, a frequency outside the window but inside the kept band is still tuned there.
    rdc.SetViewScale(4.0f);
    // 100.9 MHz lies below the 100.995 MHz limit of the kept band, so the receiver can move
    // although the centre cannot. No refusal is raised for it, and the count stays at one.
    rdc.SetDeviceTunedFrequency(100'900'000);
    EXPECT_EQ(rdc.DeviceCenterFrequency(), 100'000'000u);
    EXPECT_EQ(rdc.DeviceTunedFrequency(), 100'900'000u);
    EXPECT_EQ(refusals.size(), 1u);
    // The handler refers to refusals, which is declared after path and so destroyed before it.
    // Without this the controller could still call into the dead vector during its teardown.
    rdc.OnTuningRefused().Unsubscribe(token);
}

// Stopped, the width is held between 100 and 10,000 Hz. Started, the engine's limit counts, and a
// single sideband gets half of it: 12,000 / 2 = 6,000, so a request for 8,000 ends there and the
// USB filter spans 0 to 6,000 Hz.
TEST(RadioDeviceControllerTuning, FilterBandwidthFollowsTheDemodulatorAndTheEngineLimit) {
    Path stopped;
    stopped.controller->SetFilterBandwidth(50);
    EXPECT_EQ(stopped.controller->FilterBandwidth(), 100u);
    stopped.controller->SetFilterBandwidth(12'000);
    EXPECT_EQ(stopped.controller->FilterBandwidth(), 10'000u);

    Path started([](ScriptedBackend& b) { b.script.maxDemodBandwidth = 12'000; });
    ASSERT_TRUE(started.Start());
    started.controller->SetDemodulator(::Demodulator::USB);
    started.controller->SetFilterBandwidth(8'000);
    EXPECT_EQ(started.controller->FilterBandwidth(), 6'000u);
    EXPECT_EQ(started.controller->CursorType(), FilterCursorType::USB);
    EXPECT_EQ(started.controller->SelectionFilterLower(), 0);
    EXPECT_EQ(started.controller->SelectionFilterUpper(), 6'000);

    started.controller->SetCwShiftFrequencyOffset(700);
    started.controller->SetDemodulator(::Demodulator::CW);
    started.controller->SetFilterBandwidth(500);
    // For CW the filter is centred on the shift rather than on zero: 700 - 250 = 450 and 700 + 250
    // = 950.
    EXPECT_EQ(started.controller->SelectionFilterLower(), 450);
    EXPECT_EQ(started.controller->SelectionFilterUpper(), 950);
    EXPECT_EQ(started.controller->SelectionFilterOffset(), 700);
}

TEST(RadioDeviceControllerSettings, ForwardingSettersActOnlyOnADifferentValueInRange) {
    using Set = std::function<void(RadioDeviceController&)>;
    // One row per forwarding setter. same writes back the current value and outOfRange lists
    // values just past a limit; none of them may notify or reach the backend. different must do
    // both exactly once, with call as the recorded text.
    struct Case {
        const char* property;
        Set same;
        Set different;
        std::vector<Set> outOfRange;
        const char* call;
    };
    const Case cases[] = {
        {"IfGr",
         [](auto& c) { c.SetIfGr(c.IfGr()); },
         [](auto& c) { c.SetIfGr(30); },
         {[](auto& c) { c.SetIfGr(19); }, [](auto& c) { c.SetIfGr(60); }},
         "SetDeviceIfGainReduction(1, 30)"},
        {"IfAgcAttack",
         [](auto& c) { c.SetIfAgcAttack(c.IfAgcAttack()); },
         [](auto& c) { c.SetIfAgcAttack(1000); },
         {[](auto& c) { c.SetIfAgcAttack(1001); }},
         "SetDeviceIfAgcAttack(1, 1000)"},
        {"IfAgcDecayThreshold",
         [](auto& c) { c.SetIfAgcDecayThreshold(c.IfAgcDecayThreshold()); },
         [](auto& c) { c.SetIfAgcDecayThreshold(20); },
         {[](auto& c) { c.SetIfAgcDecayThreshold(21); }},
         "SetDeviceIfAgcDecayThreshold(1, 20)"},
        {"DisplayTopLevel",
         [](auto& c) { c.SetDisplayTopLevel(c.DisplayTopLevel()); },
         [](auto& c) { c.SetDisplayTopLevel(-50); },
         {[](auto& c) { c.SetDisplayTopLevel(-81); }, [](auto& c) { c.SetDisplayTopLevel(1); }},
         "SetReceiverDisplayTopLevel(1, 7, -50)"},
        {"DisplayBottomLevel",
         [](auto& c) { c.SetDisplayBottomLevel(c.DisplayBottomLevel()); },
         [](auto& c) { c.SetDisplayBottomLevel(-100); },
         {[](auto& c) { c.SetDisplayBottomLevel(-79); }},
         "SetReceiverDisplayBottomLevel(1, 7, -100)"},
        {"AuxDisplayBottomLevel",
         [](auto& c) { c.SetAuxDisplayBottomLevel(c.AuxDisplayBottomLevel()); },
         [](auto& c) { c.SetAuxDisplayBottomLevel(-120); },
         {[](auto& c) { c.SetAuxDisplayBottomLevel(-99); }},
         "SetReceiverAuxDisplayBottomLevel(1, 7, -120)"},
        {"AudioVolumePercent",
         [](auto& c) { c.SetAudioVolumePercent(c.AudioVolumePercent()); },
         [](auto& c) { c.SetAudioVolumePercent(40); },
         {},
         "SetReceiverAudioVolume(1, 7, 40)"},
        {"BiasTEnabled",
         [](auto& c) { c.SetBiasTEnabled(c.BiasTEnabled()); },
         [](auto& c) { c.SetBiasTEnabled(!c.BiasTEnabled()); },
         {},
         "SetDeviceBiasTEnable(1, true)"},
        {"AgcRefLevel",
         [](auto& c) { c.SetAgcRefLevel(c.AgcRefLevel()); },
         [](auto& c) { c.SetAgcRefLevel(55.7f); },
         {},
         "SetReceiverAgcRefLevel(1, 7, 55)"},
        {"DisplayFftWindow",
         [](auto& c) { c.SetDisplayFftWindow(c.DisplayFftWindow()); },
         [](auto& c) { c.SetDisplayFftWindow(::FftWindowType::Nuttall); },
         {},
         "SetMainDisplayFftWindow(1, 2)"},
        {"SelectedAudioRoutingMode",
         [](auto& c) { c.SetSelectedAudioRoutingMode(c.SelectedAudioRoutingMode()); },
         [](auto& c) { c.SetSelectedAudioRoutingMode(AudioRoutingMode::Left); },
         {},
         "SetReceiverAudioRouting(1, 7, 1)"},
    };
    // The rows share one running controller, so values set by an earlier row stay in force for
    // later ones. A new row has to pick a different value that really differs at its place in the
    // order.
    Path path;
    ASSERT_TRUE(path.Start());
    auto& rdc = *path.controller;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        path.Clear();
        c.same(rdc);
        for (const auto& set : c.outOfRange) {
            set(rdc);
        }
        EXPECT_EQ(path.Count(c.property), 0);
        // The message is evaluated only when the expectation fails, which is when the list has a
        // first entry, so front() is not reached on an empty list.
        EXPECT_TRUE(path.backend.Calls().empty()) << path.backend.Calls().front();
        c.different(rdc);
        EXPECT_EQ(path.Count(c.property), 1);
        EXPECT_EQ(path.backend.CallsTo(c.call).size(), 1u);
    }

    // Stopped, the value is kept for the next start and the engine hears nothing.
    rdc.Stop();
    path.Clear();
    rdc.SetDisplayTopLevel(-40);
    EXPECT_EQ(rdc.DisplayTopLevel(), -40);
    EXPECT_EQ(path.Count("DisplayTopLevel"), 1);
    EXPECT_EQ(path.CallCount("SetReceiverDisplayTopLevel("), 0);
    // The value set while stopped goes out with the next start, and exactly once; a second send
    // would make the compared list longer.
    ASSERT_TRUE(path.Start());
    EXPECT_EQ(path.backend.CallsTo("SetReceiverDisplayTopLevel("),
              std::vector<std::string>{"SetReceiverDisplayTopLevel(1, 7, -40)"});
}

TEST(RadioDeviceControllerSettings, LimitsThatMoveWithTheCentreAndTheRateClampTheSelection) {
    // The antenna and LNA limits depend on the centre and change at 50 MHz; the lowest set point
    // depends on the rate and changes above 4 MHz. The steps below cross each threshold to force a
    // clamp.
    Path path([](ScriptedBackend& b) {
        b.script.antennaMax = [](uint64_t centre) { return uint8_t(centre < 50'000'000 ? 0 : 2); };
        b.script.lnaStateMax = [](uint64_t centre) { return centre < 50'000'000 ? 3u : 9u; };
        b.script.setPointMin = [](double rate) { return rate > 4e6 ? -20 : -40; };
    });
    ASSERT_TRUE(path.Start());
    auto& rdc = *path.controller;
    // The antenna maximum is an inclusive index, so a maximum of 2 offers three antennas.
    EXPECT_EQ(rdc.AvailableAntennas().size(), 3u);
    rdc.SetSelectedAntenna(2);
    rdc.SetLnaState(7);
    path.Clear();

    // At 30 MHz the limits fall to 0 and 3, so antenna 2 becomes 0 and LNA state 7 becomes 3. The
    // clamped antenna must also be sent, or the device would stay on an input that is no longer
    // offered.
    rdc.SetDeviceCenterFrequency(30'000'000);
    EXPECT_EQ(rdc.AntennaMax(), 0u);
    EXPECT_EQ(rdc.SelectedAntenna(), 0u);
    EXPECT_EQ(rdc.AvailableAntennas(), (std::vector<std::string>{"Antenna A"}));
    EXPECT_EQ(path.backend.CallsTo("SetDeviceAntennaInput(").back(), "SetDeviceAntennaInput(1, 0)");
    EXPECT_EQ(rdc.LnaStateMax(), 3u);
    EXPECT_EQ(rdc.LnaState(), 3u);

    // Back up: the antenna that is still offered is sent again.
    path.Clear();
    rdc.SetDeviceCenterFrequency(100'000'000);
    EXPECT_EQ(rdc.AntennaMax(), 2u);
    // Raising the limit does not bring back antenna 2. The clamped choice, 0, stays selected and
    // is sent once more.
    EXPECT_EQ(path.CallCount("SetDeviceAntennaInput(1, 0)"), 1);

    // The premise of the clamp below: -30 is allowed while the minimum is -40 and too low once 8
    // MHz raises it to -20.
    ASSERT_EQ(rdc.SetPoint(), -30);
    rdc.SetDeviceSampleRate(8'000'000);
    EXPECT_EQ(rdc.SetPointMin(), -20);
    EXPECT_EQ(rdc.SetPoint(), -20);
    EXPECT_EQ(path.backend.CallsTo("SetDeviceSetPoint(").back(), "SetDeviceSetPoint(1, -20)");
}

// Builds the stored text with the model's own serialiser, so the tests need not know the format.
// Only centre, rate and IF gain reduction are set; the rest keeps the model's defaults.
std::string SavedState(uint64_t centre, double rate) {
    HardwareSettingsModel state;
    state.SetDeviceCenterFrequency(centre);
    state.SetDeviceSampleRate(rate);
    state.SetIfGr(33);
    return HardwareSettingsModel::ToJson(state);
}

TEST(RadioDeviceControllerRestore, TheSavedStateComesBackOncePerOpenWithinTheDeviceLimits) {
    // The stored rate of 20 MHz is beyond what the device offers and comes back as 10 MHz, while
    // the centre of 50 MHz fits and is taken as it is.
    Path path([](ScriptedBackend& b) { b.deviceStates["tolvan-1"] = SavedState(50'000'000, 20'000'000); });
    ASSERT_TRUE(path.Start());
    auto& rdc = *path.controller;
    EXPECT_EQ(rdc.DeviceSampleRate(), 10'000'000);
    EXPECT_EQ(rdc.DeviceCenterFrequency(), 50'000'000u);
    EXPECT_EQ(rdc.DeviceTunedFrequency(), 50'000'000u);
    EXPECT_EQ(rdc.IfGr(), 33u);

    // A second start of the open device keeps what the user changed since.
    rdc.SetDeviceCenterFrequency(60'000'000);
    // Stop leaves the device open, and the state is restored only after an open. Restoring on
    // every start would throw the centre back from 60 to 50 MHz.
    rdc.Stop();
    ASSERT_TRUE(path.Start());
    EXPECT_EQ(rdc.DeviceCenterFrequency(), 60'000'000u);

    // Close saves; the next open restores again.
    rdc.Close();
    const auto saved = HardwareSettingsModel::FromJson(path.backend.deviceStates["tolvan-1"]);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->DeviceCenterFrequency(), 60'000'000u);
    // Where the receiver was when the device closed.
    EXPECT_EQ(saved->DeviceTunedFrequency(), rdc.DeviceTunedFrequency());
    EXPECT_NE(saved->DeviceTunedFrequency(), 0u);
    // Replaced after Close, which writes the state itself, and before the next Start, which reads
    // it. The new centre of 70 MHz can only come from this text, not from values the controller
    // still holds.
    path.backend.deviceStates["tolvan-1"] = SavedState(70'000'000, 0);
    ASSERT_TRUE(path.Start());
    EXPECT_EQ(rdc.DeviceCenterFrequency(), 70'000'000u);
    // A saved rate of 0 is no rate: the device's own stays.
    EXPECT_EQ(rdc.DeviceSampleRate(), path.backend.script.sampleRate);
    EXPECT_GT(rdc.DeviceSampleRate(), 0.0);

    // Without exclusive control nothing is restored.
    Path shared([](ScriptedBackend& b) {
        b.script.exclusive = false;
        b.deviceStates["tolvan-1"] = SavedState(50'000'000, 4'000'000);
    });
    ASSERT_TRUE(shared.Start());
    EXPECT_EQ(shared.controller->DeviceCenterFrequency(), 100'000'000u);
}

// The handler keeps the completion instead of answering it, which holds the first start open while
// the second arrives. The second must neither ask again nor open the device; calling the stored
// completion then lets the first go on to a single open.
TEST(RadioDeviceControllerFaults, ASecondStartWhileTheFirstWaitsForTheFileOpensNothing) {
    Path path({}, {FileEntry()});
    std::vector<IRadioDeviceController::IqFileDialogCompletion> dialogs;
    path.controller->OnRequestIqFileDialog().Subscribe(
        [&](const IRadioDeviceController::IqFileDialogCompletion& done) { dialogs.push_back(done); });
    path.controller->Start(0);
    path.controller->Start(0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(path.CallCount("OpenDevice("), 0);

    dialogs.front()(std::string("/data/recording.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.controller->Started(); }, kWaitMs));
    EXPECT_EQ(path.backend.CallsTo("OpenDevice("),
              (std::vector<std::string>{"OpenDevice(FILE, 1, /data/recording.wav, 0, 0)"}));
    // The chosen file becomes the entry's id.
    EXPECT_EQ(path.controller->Devices()[0].Id(), std::optional<std::string>("/data/recording.wav"));
    EXPECT_TRUE(path.controller->ShowFileControls());
}

TEST(RadioDeviceControllerFaults, AnUnattendedStartPlaysThePlayedRecordingAgainWithoutAsking) {
    Path path({}, {FileEntry()});
    std::vector<IRadioDeviceController::IqFileDialogCompletion> dialogs;
    path.controller->OnRequestIqFileDialog().Subscribe(
        [&](const IRadioDeviceController::IqFileDialogCompletion& done) { dialogs.push_back(done); });
    path.controller->Start(0);
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs.front()(std::string("/data/recording.wav"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.controller->Started(); }, kWaitMs));

    // Stopped by hand, the device open: started again as it was.
    path.controller->Stop();
    ASSERT_FALSE(path.controller->Started());
    // The device is still open after Stop, so this only starts it again. The two OpenDevice calls
    // checked further down belong to the first start and to the one after Close.
    path.controller->StartUnattended(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.controller->Started(); }, kWaitMs));
    // A running device stays running.
    path.controller->StartUnattended(0);
    EXPECT_TRUE(path.controller->Started());

    // Closed after playing: opened again with the same file.
    path.controller->Stop();
    path.controller->Close();
    path.controller->StartUnattended(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.controller->Started(); }, kWaitMs));
    EXPECT_EQ(dialogs.size(), 1u) << "nobody is there to answer a dialog";
    EXPECT_EQ(path.backend.CallsTo("OpenDevice("),
              (std::vector<std::string>{"OpenDevice(FILE, 1, /data/recording.wav, 0, 0)",
                                        "OpenDevice(FILE, 1, /data/recording.wav, 0, 0)"}));

    // A watched start still asks, as before.
    path.controller->Stop();
    path.controller->Start(0);
    EXPECT_EQ(dialogs.size(), 2u);
}

// The name is remembered whatever the list holds, but it is written into an entry's id only for a
// file. A hardware id overwritten this way would no longer identify the device or its stored
// state.
TEST(RadioDeviceControllerFaults, AnIqFileNameReachesOnlyAFileEntry) {
    // An explicit {} for the second argument gives an empty list, whereas leaving it out gives the
    // hardware entry. The first {} is an empty function, which the constructor skips.
    Path empty({}, {});
    empty.controller->UpdateIqFileName("/data/a.wav");
    EXPECT_EQ(empty.controller->IQFilename(), "/data/a.wav");
    EXPECT_TRUE(empty.controller->Devices().empty());

    Path hardware;
    hardware.controller->UpdateIqFileName("/data/a.wav");
    EXPECT_EQ(hardware.controller->Devices()[0].Id(), std::optional<std::string>("tolvan-1"));

    Path file({}, {FileEntry()});
    file.controller->UpdateIqFileName("/data/a.wav");
    EXPECT_EQ(file.controller->Devices()[0].Id(), std::optional<std::string>("/data/a.wav"));
}

TEST(RadioDeviceControllerFaults, OnlyNotchesTheEngineTookAreKept) {
    Path path;
    ASSERT_TRUE(path.Start());
    auto& rdc = *path.controller;
    // The demodulated band sets the limit for a notch: 250,000 / 2 = 125,000 Hz to either side.
    // 125,000 is accepted, while 125,001 is turned down before the engine is asked.
    ASSERT_EQ(rdc.DemodSampleRate(), 250'000);
    // Starts at a value other than zero, so the check below proves that a failed insert resets the
    // id.
    uint32_t id = 99;
    EXPECT_FALSE(rdc.InsertReceiverNotch(125'001, 500, id));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(path.CallCount("AddReceiverNotch("), 0);
    ASSERT_TRUE(rdc.InsertReceiverNotch(125'000, 500, id));
    EXPECT_EQ(rdc.ActiveNotches().at(id), std::make_pair(int64_t{125'000}, 500u));

    // From here the engine itself refuses. The controller's list must then stay as it was, both
    // for a new notch and for a moved one, or it would show notches that are not in effect.
    path.backend.script.acceptNotches = false;
    uint32_t refused = 0;
    EXPECT_FALSE(rdc.InsertReceiverNotch(1'000, 500, refused));
    EXPECT_EQ(rdc.ActiveNotches().count(refused), 0u);
    EXPECT_FALSE(rdc.SetReceiverNotchOffset(id, -2'000));
    EXPECT_EQ(rdc.ActiveNotches().at(id).first, 125'000);
    EXPECT_EQ(rdc.ActiveNotches().size(), 1u);
}

TEST(RadioDeviceControllerFaults, ADeviceThatDoesNotRestartForDiversityShowsStopped) {
    Path path([](ScriptedBackend& b) {
        b.script.supportsDiversity = true;
        // The first Start uses up the one start allowed, so the restart that comes with switching
        // diversity on fails. Started must then turn false, with a single notification.
        b.script.startsAllowed = 1;
    });
    ASSERT_TRUE(path.Start());
    path.Clear();
    path.controller->SetDiversityEnabled(true);
    EXPECT_EQ(path.backend.CallsTo("SetDeviceSampleRate(").front(), "SetDeviceSampleRate(1, 2e+06)");
    EXPECT_EQ(path.CallCount("SetDeviceDiversityEnable(1, true)"), 1);
    EXPECT_FALSE(path.controller->Started());
    EXPECT_EQ(path.Count("Started"), 1);
}

// --- the firmware-version check of an auto-discovered TolvanN front end ---

// Answers every request with one firmware version, or with text that is no JSON.
class VersionServer {
public:
    explicit VersionServer(std::string body) : body_(std::move(body)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left.
            while (auto* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll().toStdString();
                    // A request may arrive in pieces. Its headers end at the blank line, and
                    // nothing is counted or answered until that has come in.
                    if (request_.find("\r\n\r\n") == std::string::npos) {
                        return;
                    }
                    ++requests;
                    lastRequest = request_;
                    request_.clear();
                    const std::string reply =
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
                    socket->write(reply.data(), static_cast<qint64>(reply.size()));
                    // Closes only after the pending bytes are written, so the reply is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port, which Port() then reports; a fixed number could
        // clash with another process.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    uint16_t Port() const { return server_.serverPort(); }

    int requests = 0;
    std::string lastRequest;

private:
    QTcpServer server_;
    std::string body_;
    std::string request_;
};

// The version is put into the JSON unescaped, so it must not contain quotes or backslashes.
std::string VersionReply(const std::string& version) {
    return R"({"firmware":{"version":")" + version +
           R"(","date":"2026-01-01","build_type":"release","os_hash":"abc","build":"42"}})";
}

// Stands in for the user: it records title and message joined by "|" and returns a future that is
// already finished, so no caller is left waiting for a click.
class RecordingPresenter : public IMessageBoxPresenter {
public:
    QFuture<MessageBoxResult> Show(void*, const QString& title, const QString& message,
                                   MessageBoxButtons buttons, MessageBoxIcon icon) override {
        shown.push_back(title.toStdString() + "|" + message.toStdString());
        EXPECT_EQ(buttons, MessageBoxButtons::Dismiss);
        EXPECT_EQ(icon, MessageBoxIcon::Warning);
        QPromise<MessageBoxResult> dismissed;
        dismissed.start();
        dismissed.addResult(MessageBoxResult::Ok);
        // The promise has to be finished before it goes out of scope, as an unfinished QPromise
        // cancels its future. The result outlives it in the state shared with the returned future.
        dismissed.finish();
        return dismissed.future();
    }
    std::vector<std::string> shown;
};

TEST(RadioDeviceControllerVersionCheck, OldFirmwareShowsTheNoticeAndOpensNothingElseOpens) {
    RecordingPresenter presenter;
    MessageBox::SetPresenter(&presenter);
    // Only 1.0.5 brings the notice and 1.0.6 is the first version let through. A reply that gives
    // no full three-part version, or is no JSON at all, does not block the device.
    struct Case {
        std::string reply;
        bool notice;
    };
    const Case cases[] = {
        {VersionReply("1.0.5"), true},  {VersionReply("1.0.6"), false}, {VersionReply("1.1.0"), false},
        {VersionReply("2.0.0"), false}, {VersionReply("1.0"), false},   {"no json here", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        presenter.shown.clear();
        VersionServer server(c.reply);
        Backend::Device entry;
        entry.type = "NETWORK-Tolvan";
        entry.deviceType = Backend::DeviceType::NetworkIqDevice;
        // The version query uses this host but takes its port from the settings, not from the id;
        // the request counted at the local server shows it.
        entry.id = "host=127.0.0.1;port=9999";
        entry.autoDiscovered = true;
        Path path({}, {entry});
        path.controller->SetVersionCheckSettings({server.Port(), "www.example.invalid/firmware"});
        path.controller->Start(0);
        // Waits for the end of the pending start rather than for Started(), which stays false when
        // the notice is shown and would run into the time limit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.controller->StartPending(); }, kWaitMs));
        EXPECT_EQ(server.requests, 1);
        EXPECT_NE(server.lastRequest.find("GET /config/get_version"), std::string::npos);
        EXPECT_EQ(presenter.shown.size(), c.notice ? 1u : 0u);
        EXPECT_EQ(path.CallCount("OpenDevice("), c.notice ? 0 : 1);
        EXPECT_EQ(path.controller->Started(), !c.notice);
        if (c.notice) {
            EXPECT_NE(presenter.shown.front().find("Update Required|A firmware update is available"),
                      std::string::npos);
            EXPECT_NE(presenter.shown.front().find("www.example.invalid/firmware"), std::string::npos);
        }
    }

    // Nobody listening: the query fails and the device opens.
    uint16_t closedPort = 0;
    {
        // Borrows a free port and gives it back when probe leaves the block, which leaves a port
        // number with no listener behind it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    Backend::Device entry;
    entry.type = "NETWORK-Tolvan";
    entry.id = "host=127.0.0.1;port=1";
    entry.autoDiscovered = true;
    Path path({}, {entry});
    path.controller->SetVersionCheckSettings({closedPort, ""});
    path.controller->Start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.controller->StartPending(); }, kWaitMs));
    EXPECT_EQ(path.CallCount("OpenDevice("), 1);
    // The presenter is a local variable, so the pointer held by MessageBox must be cleared before
    // it is destroyed.
    MessageBox::SetPresenter(nullptr);
}

TEST(RadioDeviceControllerOpen, CredentialsTravelAsADigestAndARejectedLoginClearsThem) {
    Backend::Device entry;
    entry.type = "NETWORK-Tolvan";
    entry.deviceType = Backend::DeviceType::NetworkIqDevice;
    entry.id = "host=10.0.0.2;port=5000";
    // The scripted open fails with an authentication error, which drives the whole path: user and
    // digest are appended to the id for the open, the login is asked for again with true for a
    // failure, and both fields are emptied so that the rejected pair is not sent again.
    Path path(
        [](ScriptedBackend& b) { b.script.openResult = Backend::OpenResult::SourceAuthenticationFailure; },
        {entry});
    std::vector<bool> logins;
    path.controller->OnAuthenticationRequired().Subscribe([&](bool failure) { logins.push_back(failure); });
    path.controller->SetUserName("ann");
    path.controller->SetPassword("secret");
    path.controller->Start(0);
    EXPECT_EQ(path.backend.CallsTo("OpenDevice(").front(),
              "OpenDevice(NETWORK-Tolvan, 2, host=10.0.0.2;port=5000;user=ann;password="
              "2bb80d537b1da3e38bd30361aa855686bde0eacd7162fef6a25fe97bf527a25b, 0, 0)");
    EXPECT_EQ(logins, std::vector<bool>{true});
    EXPECT_EQ(path.controller->UserName(), "");
    EXPECT_EQ(path.controller->Password(), "");
    EXPECT_FALSE(path.controller->Opened());
}

}  // namespace

}  // namespace radio_device_controller_fake_test
