// WFM stereo stations whose channels differ in level, heard by a host that reaches the engine
// only through dlopen/dlsym: a station with programme only on the left, one with it only on the
// right and one whose left is 20 dB below its right. The limiters must scale the pair alike, so
// the silent channel stays silent and the quieter one keeps its distance, with the audio limiters
// switched off and on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FlatHost.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WfmStereoGenerator.h"

namespace flat_wfm_balance_test {

namespace {

using namespace veltrix::testing;

// ---- the recording -----------------------------------------------------------------------------

constexpr uint32_t kRate = 1'000'000;
// The centre goes into the recording as a 32-bit value, and tuning adds a station's offset to it,
// so changing it here moves both together.
constexpr uint64_t kCentre = 98'000'000;
// Shorter than a test run may need, which is why SetUp turns on repeat.
constexpr int kSeconds = 3;
constexpr double kLeftTone = 1000.0;
constexpr double kRightTone = 3000.0;
// Used twice: it sets the third station's left amplitude, and the test expects it back as the
// measured difference.
constexpr double kQuieterDb = -20.0;

struct Station {
    const char* name;
    // In Hz from kCentre. With the 200 kHz receiver bandwidth the stations take up -450 to -250,
    // -100 to 100 and 250 to 450 kHz, which do not overlap and stay inside the ±500 kHz that a 1
    // MHz sample rate can hold.
    int64_t offset;
    double leftAmplitude;   // of the left tone (kLeftTone); 0: silent
    double rightAmplitude;  // of the right tone (kRightTone); 0: silent
};

// The order matters: receiver ids_[n] is tuned to kStations[n], and the checks at the end pick
// stations by index. A further station needs a larger ids_ and wider loops in the test. The third
// left amplitude is 0.5 * 10^(-20/20) = 0.05.
const Station kStations[] = {
    {"left only", -350'000, 0.5, 0.0},
    {"right only", 0, 0.0, 0.5},
    {"left 20 dB below right", 350'000, 0.5 * std::pow(10.0, kQuieterDb / 20.0), 0.5},
};

std::unique_ptr<ModulatingSignal> Tone(double hz, double amplitude) {
    // A silent channel is passed on as a null signal instead of a tone of zero amplitude.
    return amplitude > 0.0 ? std::make_unique<ToneSignal>(kRate, hz, amplitude) : nullptr;
}

// All stations go into one generator, so they are on the air at the same time and one recording
// serves three receivers at once.
void WriteRecording(const std::string& path) {
    SignalGenerator generator(kRate);
    for (const Station& s : kStations) {
        AddWfmStereo(generator, static_cast<double>(s.offset), 0.3, Tone(kLeftTone, s.leftAmplitude),
                     Tone(kRightTone, s.rightAmplitude));
    }
    generator.AddNoise(-75.0);
    flat_host::WriteIqRecording(path, generator, kRate, static_cast<uint32_t>(kCentre), kSeconds * 10);
}

using flat_host::Engine;
using flat_host::Kestrune;

// ---- what the host's handlers received -----------------------------------------------------------

constexpr int32_t kWfm = 5;
constexpr double kAudioRate = 48000.0;

// What one receiver delivered: interleaved left and right samples, and the last stereo state
// reported for it.
struct Heard {
    std::vector<float> audio;
    uint32_t stereo = 0;
};

// Guards `heard`, which the handlers fill while the test waits on hostChanged and reads it.
std::mutex hostMutex;
std::condition_variable hostChanged;
std::map<uint64_t, Heard> heard;

// `count` is the number of floats, not of frames, so a stereo frame counts twice. The samples are
// copied into the entry of the receiver's id.
void OnAudio(uint64_t id, void* samples, uint32_t count, uint32_t) {
    std::lock_guard lock(hostMutex);
    const float* f = static_cast<const float*>(samples);
    heard[id].audio.insert(heard[id].audio.end(), f, f + count);
    hostChanged.notify_all();
}

// Only the latest state is kept, so a later report of 0 would undo an earlier 1.
void OnStereo(uint64_t id, uint32_t stereo) {
    std::lock_guard lock(hostMutex);
    heard[id].stereo = stereo;
    hostChanged.notify_all();
}

// The level (dB) of a tone in one channel of interleaved audio, after the start has settled.
double ChannelToneDb(const std::vector<float>& interleaved, int channel, double toneHz) {
    const std::vector<float> samples = Deinterleave(interleaved, 2, channel);
    // From the two seconds the test waits for, at least 1.5 s, or 72,000 samples, are left to
    // measure.
    return ToneLevelDb(SkipSeconds(samples, kAudioRate, 0.5), kAudioRate, toneHz);
}

// The parameter says whether the audio limiters are on. The recording is written once and shared
// by both cases, while the engine, device and receivers are built anew for each.
class FlatWfmStereoBalance : public TempHomeTest, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite() {
        Kestrune().Load(KESTRUNE_LIBRARY_PATH);
        folder_.emplace("flat-balance");
        WriteRecording(Recording());
    }
    static void TearDownTestSuite() { folder_.reset(); }
    static std::string Recording() { return folder_->File("three-wfm.wav").string(); }

    void SetUp() override {
        TempHomeTest::SetUp();
        Home().RouteAlsaToFailingDevice();
        Engine& k = Kestrune();
        audio_ = k.new_ICoreRadioReceiverAudioCallback();
        stereo_ = k.new_ICoreRadioReceiverWfmStereoCallback();
        k.ICoreRadioReceiverAudioCallback_director_connect(audio_, OnAudio);
        k.ICoreRadioReceiverWfmStereoCallback_director_connect(stereo_, OnStereo);
        root_ = k.new_CoreRadio();
        ASSERT_EQ(k.CoreRadio_OpenDevice(root_, "FILE", 1, Recording().c_str(), 0, &handle_), 0u);
        device_ = k.CoreRadio_GetDevice(root_, handle_);
        ASSERT_NE(device_, nullptr);
        // The audio heard before stereo is reported is thrown away and two more seconds are needed
        // after that, which a single pass of the three-second recording may not provide.
        ASSERT_EQ(k.ICoreRadioDevice_SetDeviceRepeatEnable(device_, 1), 1u);
        for (uint64_t& id : ids_) {
            ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device_, &id), 1u);
        }
    }

    void TearDown() override {
        Engine& k = Kestrune();
        // SetUp may have stopped at a failed assertion, so the device and the root are each
        // checked before use. The callbacks are detached first and deleted last, once no receiver
        // can still refer to them.
        if (device_ != nullptr) {
            for (uint64_t id : ids_) {
                if (void* receiver = k.ICoreRadioDevice_GetReceiver(device_, id)) {
                    k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
                    k.ICoreRadioReceiver_SetWfmStereoCallback(receiver, nullptr);
                }
            }
            k.ICoreRadioDevice_Stop(device_);
            for (uint64_t id : ids_) {
                k.ICoreRadioDevice_RemoveReceiver(device_, id);
            }
            k.CoreRadio_CloseDevice(root_, handle_);
        }
        if (root_ != nullptr) {
            k.delete_CoreRadio(root_);
        }
        k.delete_ICoreRadioReceiverAudioCallback(audio_);
        k.delete_ICoreRadioReceiverWfmStereoCallback(stereo_);
        {
            // Emptied so that the next case cannot take an old stereo state or old audio for its
            // own.
            std::lock_guard lock(hostMutex);
            heard.clear();
        }
        TempHomeTest::TearDown();
    }

    uint64_t ids_[3] = {};
    void* root_ = nullptr;
    void* device_ = nullptr;
    uint64_t handle_ = 0;
    void* audio_ = nullptr;
    void* stereo_ = nullptr;
    static inline std::optional<veltrix::testing::TempDir> folder_;
};

TEST_P(FlatWfmStereoBalance, EachChannelKeepsItsOwnLevel) {
    Engine& k = Kestrune();
    const uint32_t limiters = GetParam() ? 1 : 0;
    for (size_t n = 0; n < 3; ++n) {
        void* receiver = k.ICoreRadioDevice_GetReceiver(device_, ids_[n]);
        ASSERT_NE(receiver, nullptr);
        k.ICoreRadioReceiver_SetAudioCallback(receiver, audio_);
        k.ICoreRadioReceiver_SetWfmStereoCallback(receiver, stereo_);
        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverDemodulator(device_, ids_[n], kWfm), 1u);
        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverBandwidth(device_, ids_[n], 200000), 1u);
        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverAudioWfmStereoEnable(device_, ids_[n], 1), 1u);
        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverAudioLimitersEnable(device_, ids_[n], limiters), 1u);
    }
    EXPECT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
    for (size_t n = 0; n < 3; ++n) {
        k.ICoreRadioDevice_StartReceiver(device_, ids_[n]);
        // The call is given the full frequency, not the distance from the centre: the first
        // station is 98,000,000 - 350,000 = 97,650,000.
        EXPECT_EQ(k.ICoreRadioDevice_SetReceiverTuneOffset(
                      device_, ids_[n], static_cast<int64_t>(kCentre) + kStations[n].offset),
                  1u);
    }
    // Audio from before the stereo decoder locked is dropped.
    {
        std::unique_lock lock(hostMutex);
        ASSERT_TRUE(hostChanged.wait_for(lock, std::chrono::seconds(120), [&] {
            // Looking up an id that has not reported yet creates an entry with stereo 0, so the
            // wait goes on until all three have reported 1.
            for (uint64_t id : ids_) {
                if (heard[id].stereo != 1) {
                    return false;
                }
            }
            return true;
        })) << "stereo was not reported for every station";
        // Done under the same lock as the wait, so no handler can add samples in between. The
        // stereo state stays.
        for (uint64_t id : ids_) {
            heard[id].audio.clear();
        }
    }
    const size_t frames = static_cast<size_t>(2.0 * kAudioRate);
    // Held until the test body ends, so the handlers cannot append to the vectors while they are
    // measured. It is released before TearDown, which locks the same mutex.
    std::unique_lock lock(hostMutex);
    ASSERT_TRUE(hostChanged.wait_for(lock, std::chrono::seconds(120), [&] {
        for (uint64_t id : ids_) {
            // Two floats per frame: 96,000 frames make 192,000 samples.
            if (heard[id].audio.size() < 2 * frames) {
                return false;
            }
        }
        return true;
    })) << "not enough audio";

    const char* mode = limiters ? "limiters on" : "limiters off";
    {
        // Left only: the right channel carries the left's tone far below it.
        const std::vector<float>& a = heard[ids_[0]].audio;
        const double left = ChannelToneDb(a, 0, kLeftTone);
        const double right = ChannelToneDb(a, 1, kLeftTone);
        std::printf("[ %s ] left only: left %.1f dB, right %.1f dB of the left tone (%.1f dB)\n", mode, left,
                    right, right - left);
        // Both levels are of the same tone, so the difference is the leakage alone: -12 dB on the
        // left and -40 dB on the right give -28 and pass.
        EXPECT_LE(right - left, -25.0) << "left only, " << mode;
    }
    {
        const std::vector<float>& a = heard[ids_[1]].audio;
        const double right = ChannelToneDb(a, 1, kRightTone);
        const double left = ChannelToneDb(a, 0, kRightTone);
        std::printf("[ %s ] right only: right %.1f dB, left %.1f dB of the right tone (%.1f dB)\n", mode,
                    right, left, left - right);
        EXPECT_LE(left - right, -25.0) << "right only, " << mode;
    }
    {
        // The left tone was generated 20 dB below the right one; the pair keeps that difference.
        const std::vector<float>& a = heard[ids_[2]].audio;
        const double left = ChannelToneDb(a, 0, kLeftTone);
        const double right = ChannelToneDb(a, 1, kRightTone);
        std::printf("[ %s ] left 20 dB below right: left %.1f dB, right %.1f dB (%.1f dB)\n", mode, left,
                    right, left - right);
        // Accepts -22 to -18 dB. A limiter that turned down only the louder channel by 6 dB would
        // leave -14 and fail.
        EXPECT_NEAR(left - right, kQuieterDb, 2.0) << "left 20 dB below right, " << mode;
        // And the quieter channel's own level of the louder one's tone stays far below its own tone.
        EXPECT_LE(ChannelToneDb(a, 0, kRightTone) - right, -25.0) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(Limiters, FlatWfmStereoBalance, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& testInfo) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so they are written without a space.
                             return std::string(testInfo.param ? "LimitersOn" : "LimitersOff");
                         });

}  // namespace

}  // namespace flat_wfm_balance_test
