// A host of the engine library reached only through dlopen/dlsym, as a desktop program would
// reach it, sets up an AM and a WFM stereo receiver with RDS on a recording in every order a host
// may use: settings before or after the device start or the receivers' start, receivers started
// twice or before the device, the device stopped and started again, its sample rate set while it
// runs, the demodulators switched between WFM and another while running and while stopped. After
// the last step every receiver must play its own station and the WFM receiver must report stereo
// and decode the station's PI and programme service name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FlatHost.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using namespace veltrix::testing;

// ---- the recording -----------------------------------------------------------------------------

constexpr uint32_t kRate = 1'000'000;
constexpr uint64_t kCentre = 96'000'000;
constexpr int kSeconds = 3;
constexpr int64_t kAmOffset = -200'000;
constexpr double kAmTone = 700.0;
constexpr int64_t kWfmOffset = 200'000;
constexpr double kLeftTone = 1000.0;
constexpr double kRightTone = 3000.0;
constexpr uint16_t kPi = 0x5A7E;
const std::string kPs = "ORDERS  ";

void WriteRecording(const std::string& path) {
    SignalGenerator generator(kRate);
    generator.AddAm(static_cast<double>(kAmOffset), 0.1, kAmTone, 0.8);
    RdsStation station;
    station.pi = kPi;
    station.ps = kPs;
    station.radioText = "Receivers set up in any order";
    RdsEncoder rds(station);
    rds.ConfigureMpx(kRate, 0.0, 0.04);
    WfmStereoStation& wfm =
        AddWfmStereo(generator, static_cast<double>(kWfmOffset), 0.3, kLeftTone, kRightTone, {}, 0.5);
    wfm.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
    generator.AddNoise(-75.0);

    flat_host::WriteIqRecording(path, generator, kRate, static_cast<uint32_t>(kCentre), kSeconds * 10);
}

using flat_host::Engine;
using flat_host::Kestrune;

// ---- what the host's handlers received -----------------------------------------------------------

constexpr int32_t kAm = 1;
constexpr int32_t kWfm = 5;
constexpr double kAudioRate = 48000.0;

using HostClock = std::chrono::steady_clock;

struct Heard {
    std::vector<float> audio;  // interleaved frames since the last Forget
    uint32_t stereo = 0;
    uint32_t pi = 0;
    std::string ps;
    // When each report last came (the epoch: never), for a failure to tell what was missing
    // since when.
    HostClock::time_point audioAt{};
    HostClock::time_point stereoAt{};
    HostClock::time_point piAt{};
    HostClock::time_point psAt{};
};

std::mutex hostMutex;
std::condition_variable hostChanged;
std::map<uint64_t, Heard> heard;
HostClock::time_point forgottenAt{};  // the last Forget

void OnAudio(uint64_t id, void* samples, uint32_t count, uint32_t) {
    std::lock_guard lock(hostMutex);
    const float* f = static_cast<const float*>(samples);
    heard[id].audio.insert(heard[id].audio.end(), f, f + count);
    heard[id].audioAt = HostClock::now();
    hostChanged.notify_all();
}

void OnStereo(uint64_t id, uint32_t stereo) {
    std::lock_guard lock(hostMutex);
    heard[id].stereo = stereo;
    heard[id].stereoAt = HostClock::now();
    hostChanged.notify_all();
}

void OnRds(uint64_t id, int32_t type, uint16_t pi, const char* ps, const char*, const char*, uint32_t) {
    std::lock_guard lock(hostMutex);
    Heard& h = heard[id];
    const HostClock::time_point now = HostClock::now();
    if (type == 0) {
        h.pi = 0;
        h.ps.clear();
        h.piAt = h.psAt = now;
    } else if (type == 1) {
        h.pi = pi;
        h.piAt = now;
    } else if (type == 2 && ps != nullptr) {
        h.ps = ps;
        h.psAt = now;
    }
    hostChanged.notify_all();
}

// "never", or the time of a report in seconds from the last Forget (negative: before it).
std::string WhenHeard(HostClock::time_point at) {
    if (at == HostClock::time_point{}) {
        return "never reported";
    }
    std::ostringstream text;
    text.precision(3);
    text << "last reported " << std::chrono::duration<double>(at - forgottenAt).count()
         << " s after the reset";
    return text.str();
}

// One line per report the host waits for: what it holds, whether that is what it waits for, and
// when the report last came. Called with hostMutex held.
std::string DescribeReports(uint64_t am, uint64_t wfm, size_t frames) {
    std::ostringstream text;
    const auto line = [&text](const char* name, bool ok, const std::string& value, HostClock::time_point at) {
        text << "\n  " << (ok ? "   ok  " : "MISSING") << " " << name << ": " << value << ", "
             << WhenHeard(at);
    };
    for (const auto& [name, id] : {std::pair{"AM audio", am}, std::pair{"WFM audio", wfm}}) {
        const Heard& h = heard[id];
        line(name, h.audio.size() >= 2 * frames,
             std::to_string(h.audio.size() / 2) + " of " + std::to_string(frames) + " frames", h.audioAt);
    }
    const Heard& h = heard[wfm];
    line("WFM stereo", h.stereo == 1, std::to_string(h.stereo), h.stereoAt);
    std::ostringstream pi;
    pi << std::hex << h.pi << " (station " << kPi << ")";
    line("WFM PI", h.pi == kPi, pi.str(), h.piAt);
    line("WFM PS", h.ps == kPs, "'" + h.ps + "' (station '" + kPs + "')", h.psAt);
    return text.str();
}

template <typename Predicate>
bool WaitForHost(Predicate predicate) {
    std::unique_lock lock(hostMutex);
    return hostChanged.wait_for(lock, std::chrono::seconds(120), predicate);
}

// ---- the orders ------------------------------------------------------------------------------------

enum class Step {
    Settings,        // demodulator, bandwidth, stereo and RDS, with the host's handlers
    StartDevice,     // ICoreRadioDevice_Start
    StartReceivers,  // ICoreRadioDevice_StartReceiver for each
    StopReceivers,
    StopDevice,
    Tune,        // each receiver to its station (a start or a new channel plan puts it at the centre)
    Playing,     // waits until both receivers play
    SampleRate,  // the device's rate set again: a running device stops and starts for it
    Switch,      // AM -> WFM -> AM and WFM -> AM -> WFM
};

struct Order {
    const char* name;
    std::vector<Step> steps;
};

// Test names show the order's name, not its bytes.
void PrintTo(const Order& order, std::ostream* out) {
    *out << order.name;
}

using enum Step;
const Order kOrders[] = {
    {"SettingsBeforeTheDeviceStarts", {Settings, StartDevice, StartReceivers, Tune}},
    {"SettingsAfterTheDeviceStarts", {StartDevice, Settings, StartReceivers, Tune}},
    {"SettingsAfterTheReceiversStart", {StartDevice, StartReceivers, Settings, Tune}},
    {"ReceiversStartedBeforeTheDevice", {Settings, StartReceivers, StartDevice, Tune}},
    {"ReceiversStartedTwice", {Settings, StartDevice, StartReceivers, Tune, Playing, StartReceivers}},
    {"ReceiversStoppedAndStartedAgain",
     {Settings, StartDevice, StartReceivers, Tune, Playing, StopReceivers, StartReceivers}},
    {"DeviceStoppedAndStartedAgain",
     {Settings, StartDevice, StartReceivers, Tune, Playing, StopDevice, StartDevice, Tune}},
    {"SampleRateSetWhileRunning", {Settings, StartDevice, StartReceivers, Tune, Playing, SampleRate, Tune}},
    {"DemodulatorsSwitchedWhileRunning",
     {Settings, StartDevice, StartReceivers, Tune, Playing, Switch, Tune}},
    {"DemodulatorsSwitchedWhileStopped",
     {Settings, StartDevice, StartReceivers, Tune, Playing, StopDevice, Switch, StartDevice, Tune}},
    {"DemodulatorsSwitchedBeforeTheFirstStart", {Settings, Switch, StartDevice, StartReceivers, Tune}},
};

struct Receiver {
    int32_t demodulator;
    int64_t offset;
    uint32_t bandwidth;
    uint64_t id = 0;
};

class FlatReceiverOrders : public TempHomeTest, public ::testing::WithParamInterface<Order> {
protected:
    static void SetUpTestSuite() {
        Kestrune().Load(KESTRUNE_LIBRARY_PATH);
        folder_.emplace("flat-orders");
        WriteRecording(Recording());
    }
    static void TearDownTestSuite() { folder_.reset(); }
    static std::string Recording() { return folder_->File("am-and-wfm.wav").string(); }

    void SetUp() override {
        TempHomeTest::SetUp();
        // No sound card: the audio inputs drop their audio instead of pacing playback.
        Home().RouteAlsaToFailingDevice();
        Engine& k = Kestrune();
        audio_ = k.new_ICoreRadioReceiverAudioCallback();
        stereo_ = k.new_ICoreRadioReceiverWfmStereoCallback();
        rds_ = k.new_ICoreRadioReceiverRdsUpdateCallback();
        k.ICoreRadioReceiverAudioCallback_director_connect(audio_, OnAudio);
        k.ICoreRadioReceiverWfmStereoCallback_director_connect(stereo_, OnStereo);
        k.ICoreRadioReceiverRdsUpdateCallback_director_connect(rds_, OnRds);
        root_ = k.new_CoreRadio();
        ASSERT_EQ(k.CoreRadio_OpenDevice(root_, "FILE", 1, Recording().c_str(), 0, &handle_), 0u);
        device_ = k.CoreRadio_GetDevice(root_, handle_);
        ASSERT_NE(device_, nullptr);
        ASSERT_EQ(k.ICoreRadioDevice_SetDeviceRepeatEnable(device_, 1), 1u);
        for (Receiver& r : receivers_) {
            ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device_, &r.id), 1u);
        }
    }

    void TearDown() override {
        Engine& k = Kestrune();
        if (device_ != nullptr) {
            for (const Receiver& r : receivers_) {
                if (void* receiver = k.ICoreRadioDevice_GetReceiver(device_, r.id)) {
                    k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
                    k.ICoreRadioReceiver_SetWfmStereoCallback(receiver, nullptr);
                    k.ICoreRadioReceiver_SetRdsUpdateCallback(receiver, nullptr);
                }
            }
            k.ICoreRadioDevice_Stop(device_);
            for (const Receiver& r : receivers_) {
                k.ICoreRadioDevice_RemoveReceiver(device_, r.id);
            }
            k.CoreRadio_CloseDevice(root_, handle_);
        }
        if (root_ != nullptr) {
            k.delete_CoreRadio(root_);
        }
        k.delete_ICoreRadioReceiverAudioCallback(audio_);
        k.delete_ICoreRadioReceiverWfmStereoCallback(stereo_);
        k.delete_ICoreRadioReceiverRdsUpdateCallback(rds_);
        {
            std::lock_guard lock(hostMutex);
            heard.clear();
        }
        TempHomeTest::TearDown();
    }

    void SetDemodulator(Receiver& r, int32_t demodulator) {
        EXPECT_EQ(Kestrune().ICoreRadioDevice_SetReceiverDemodulator(device_, r.id, demodulator), 1u);
    }

    void Run(Step step) {
        Engine& k = Kestrune();
        switch (step) {
            case Settings:
                for (Receiver& r : receivers_) {
                    void* receiver = k.ICoreRadioDevice_GetReceiver(device_, r.id);
                    ASSERT_NE(receiver, nullptr);
                    // The stereo flag is reported when it changes: its handler comes first.
                    k.ICoreRadioReceiver_SetAudioCallback(receiver, audio_);
                    k.ICoreRadioReceiver_SetWfmStereoCallback(receiver, stereo_);
                    k.ICoreRadioReceiver_SetRdsUpdateCallback(receiver, rds_);
                    SetDemodulator(r, r.demodulator);
                    EXPECT_EQ(k.ICoreRadioDevice_SetReceiverBandwidth(device_, r.id, r.bandwidth), 1u);
                    if (r.demodulator == kWfm) {
                        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverAudioWfmStereoEnable(device_, r.id, 1), 1u);
                        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverRdsDecoderEnable(device_, r.id, 1), 1u);
                    }
                }
                break;
            case StartDevice:
                EXPECT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
                break;
            case StopDevice:
                EXPECT_EQ(k.ICoreRadioDevice_Stop(device_), 1u);
                break;
            case StartReceivers:
                for (const Receiver& r : receivers_) {
                    k.ICoreRadioDevice_StartReceiver(device_, r.id);
                    EXPECT_EQ(k.ICoreRadioReceiver_IsStarted(k.ICoreRadioDevice_GetReceiver(device_, r.id)),
                              1u);
                }
                break;
            case StopReceivers:
                for (const Receiver& r : receivers_) {
                    k.ICoreRadioDevice_StopReceiver(device_, r.id);
                }
                break;
            case Tune:
                for (const Receiver& r : receivers_) {
                    EXPECT_EQ(k.ICoreRadioDevice_SetReceiverTuneOffset(
                                  device_, r.id, static_cast<int64_t>(kCentre) + r.offset),
                              1u);
                }
                break;
            case Playing:
                Forget();
                ASSERT_TRUE(WaitForHost([&] {
                    for (const Receiver& r : receivers_) {
                        if (heard[r.id].audio.size() < 2 * static_cast<size_t>(0.2 * kAudioRate)) {
                            return false;
                        }
                    }
                    return true;
                })) << "no audio before the step";
                break;
            case SampleRate:
                // A recording keeps its rate (the source refuses a new one), but the device
                // stops and starts its pipeline for the request all the same.
                k.ICoreRadioDevice_SetDeviceSampleRate(device_,
                                                       k.ICoreRadioDevice_GetDeviceSampleRate(device_));
                break;
            case Switch:
                for (Receiver& r : receivers_) {
                    const int32_t other = r.demodulator == kWfm ? kAm : kWfm;
                    SetDemodulator(r, other);
                    SetDemodulator(r, r.demodulator);
                }
                break;
        }
    }

    // Drops what the handlers have received (the RDS results too) and starts the RDS decoder
    // afresh, so that what follows was all made after the last step.
    void Forget() {
        {
            std::lock_guard lock(hostMutex);
            for (Receiver& r : receivers_) {
                heard[r.id].audio.clear();
                heard[r.id].pi = 0;
                heard[r.id].ps.clear();
            }
            forgottenAt = HostClock::now();
        }
        Kestrune().ICoreRadioDevice_ResetReceiverRdsDecoder(device_, receivers_[1].id);
    }

    Receiver receivers_[2] = {{kAm, kAmOffset, 6000}, {kWfm, kWfmOffset, 200000}};
    void* root_ = nullptr;
    void* device_ = nullptr;
    uint64_t handle_ = 0;
    void* audio_ = nullptr;
    void* stereo_ = nullptr;
    void* rds_ = nullptr;
    static inline std::optional<veltrix::testing::TempDir> folder_;
};

// The station's tone in one channel of a receiver's audio: at its frequency within 1 Hz and
// well above the noise.
void ExpectTone(const std::vector<float>& interleaved, int channel, double toneHz) {
    const std::vector<float> samples = Deinterleave(interleaved, 2, channel);
    const auto settled = SkipSeconds(samples, kAudioRate, 0.5);
    EXPECT_NEAR(FindToneFrequency(settled, kAudioRate, 100.0, 5000.0), toneHz, 1.0);
    EXPECT_GT(
        ToneSnr(settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 5000.0, .toneHz = toneHz}).snrDb,
        30.0);
}

TEST_P(FlatReceiverOrders, EveryReceiverPlaysItsStation) {
    for (Step step : GetParam().steps) {
        Run(step);
        if (HasFatalFailure()) {
            return;
        }
    }
    Forget();
    const uint64_t am = receivers_[0].id;
    const uint64_t wfm = receivers_[1].id;
    const size_t frames = static_cast<size_t>(1.5 * kAudioRate);
    const bool complete = WaitForHost([&] {
        return heard[am].audio.size() >= 2 * frames && heard[wfm].audio.size() >= 2 * frames &&
               heard[wfm].stereo == 1 && heard[wfm].pi == kPi && heard[wfm].ps == kPs;
    });
    std::lock_guard lock(hostMutex);
    EXPECT_TRUE(complete) << "the host's reports after the last step:" << DescribeReports(am, wfm, frames);
    if (!complete) {
        return;
    }
    ExpectTone(heard[am].audio, 0, kAmTone);
    ExpectTone(heard[wfm].audio, 0, kLeftTone);
    ExpectTone(heard[wfm].audio, 1, kRightTone);
}

INSTANTIATE_TEST_SUITE_P(Orders, FlatReceiverOrders, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& testInfo) { return testInfo.param.name; });

}  // namespace
