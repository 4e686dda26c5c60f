// A host that opens a recording as a new user's desktop does: the device may be started before
// its receiver exists, with a pause between the two. A recording leaves its pace to whatever takes
// its samples, so nothing may read it on while nobody listens: the first receiver must hear the
// recording from its first second, and the playback position it is told must follow the audio it
// hears, not the reads of a source running ahead.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FlatHost.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace {

using namespace veltrix::testing;
using flat_host::Engine;
using flat_host::Kestrune;

constexpr uint32_t kRate = 250'000;
constexpr int kSeconds = 8;
constexpr double kAudioRate = 48000.0;
constexpr int32_t kAm = 1;

// An AM station at the centre (where a receiver sits before it is tuned) whose tone changes with
// every second of the recording: the tone heard tells which second plays.
double ToneOfSecond(int second) {
    return 500.0 + 250.0 * second;
}

void WriteRecording(const std::string& path) {
    IqWavOptions options;
    options.sampleRate = kRate;
    options.format = WavSampleFormat::S16;
    IqWavWriter writer(path, options);
    std::vector<complex_t> block(kRate / 10);
    for (int second = 0; second < kSeconds; ++second) {
        SignalGenerator generator(kRate);
        generator.AddAm(0.0, 0.3, ToneOfSecond(second), 0.8);
        generator.AddNoise(-80.0, static_cast<uint64_t>(second + 1));
        for (int tenth = 0; tenth < 10; ++tenth) {
            generator.Generate(block.data(), block.size());
            writer.Write(std::span<const complex_t>(block));
        }
    }
    writer.Close();
}

// ---- what the host was told ------------------------------------------------------------------

struct Position {
    uint32_t current;    // the reported position, whole seconds
    size_t framesHeard;  // audio frames the host had received when it was reported
};

std::mutex hostMutex;
std::condition_variable hostChanged;
std::vector<float> audio;  // interleaved stereo
std::vector<Position> positions;

void OnAudio(uint64_t, void* samples, uint32_t count, uint32_t) {
    std::lock_guard lock(hostMutex);
    const float* f = static_cast<const float*>(samples);
    audio.insert(audio.end(), f, f + count);
    hostChanged.notify_all();
}

void OnStats(uint64_t, uint32_t, uint32_t current, uint32_t) {
    std::lock_guard lock(hostMutex);
    positions.push_back({current, audio.size() / 2});
    hostChanged.notify_all();
}

char* CopyText(const char* text) {
    return strdup(text != nullptr ? text : "");
}

enum class Order { ReceiverBeforeDeviceStart, ReceiverAfterDeviceStart, ReceiverReplacedWhilePlaying };

void PrintTo(Order order, std::ostream* out) {
    switch (order) {
        case Order::ReceiverBeforeDeviceStart:
            *out << "ReceiverBeforeDeviceStart";
            break;
        case Order::ReceiverAfterDeviceStart:
            *out << "ReceiverAfterDeviceStart";
            break;
        case Order::ReceiverReplacedWhilePlaying:
            *out << "ReceiverReplacedWhilePlaying";
            break;
    }
}

class FlatRecordingStart : public TempHomeTest, public ::testing::WithParamInterface<Order> {
protected:
    static void SetUpTestSuite() {
        Kestrune().Load(KESTRUNE_LIBRARY_PATH);
        Kestrune().SWIGRegisterStringCallback_coreradiobackend(CopyText);
        folder_.emplace("flat-start");
        WriteRecording(Recording());
    }
    static void TearDownTestSuite() { folder_.reset(); }
    static std::string Recording() { return folder_->File("tone-per-second.wav").string(); }

    void SetUp() override {
        TempHomeTest::SetUp();
        // A sound card that takes the audio at its own rate, as a real one does.
        Home().RouteAlsaToPacedWavFile();
        Engine& k = Kestrune();
        audioCallback_ = k.new_ICoreRadioReceiverAudioCallback();
        k.ICoreRadioReceiverAudioCallback_director_connect(audioCallback_, OnAudio);
        statsCallback_ = k.new_ICoreRadioReceiverPlaybackStatsCallback();
        k.ICoreRadioReceiverPlaybackStatsCallback_director_connect(statsCallback_, OnStats);
        root_ = k.new_CoreRadio();
        ASSERT_EQ(k.CoreRadio_OpenDevice(root_, "FILE", 1, Recording().c_str(), 0, &handle_), 0u);
        device_ = k.CoreRadio_GetDevice(root_, handle_);
        ASSERT_NE(device_, nullptr);
    }

    void TearDown() override {
        Engine& k = Kestrune();
        if (device_ != nullptr) {
            if (void* receiver = k.ICoreRadioDevice_GetReceiver(device_, receiver_)) {
                k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
                k.ICoreRadioReceiver_SetPlaybackStatsCallback(receiver, nullptr);
            }
            k.ICoreRadioDevice_Stop(device_);
            k.ICoreRadioDevice_RemoveReceiver(device_, receiver_);
            k.CoreRadio_CloseDevice(root_, handle_);
        }
        if (root_ != nullptr) {
            k.delete_CoreRadio(root_);
        }
        k.delete_ICoreRadioReceiverAudioCallback(audioCallback_);
        k.delete_ICoreRadioReceiverPlaybackStatsCallback(statsCallback_);
        std::lock_guard lock(hostMutex);
        audio.clear();
        positions.clear();
        TempHomeTest::TearDown();
    }

    // Adds the receiver with the host's handlers; `start` starts it (a running device does not
    // start a receiver added later by itself).
    void AddReceiver(bool start) {
        Engine& k = Kestrune();
        ASSERT_EQ(k.ICoreRadioDevice_AddReceiver(device_, &receiver_), 1u);
        void* receiver = k.ICoreRadioDevice_GetReceiver(device_, receiver_);
        ASSERT_NE(receiver, nullptr);
        k.ICoreRadioReceiver_SetAudioCallback(receiver, audioCallback_);
        k.ICoreRadioReceiver_SetPlaybackStatsCallback(receiver, statsCallback_);
        ASSERT_EQ(k.ICoreRadioDevice_SetReceiverDemodulator(device_, receiver_, kAm), 1u);
        if (start) {
            k.ICoreRadioDevice_StartReceiver(device_, receiver_);
        }
    }

    bool WaitForFrames(size_t frames) {
        std::unique_lock lock(hostMutex);
        return hostChanged.wait_for(lock, std::chrono::seconds(120),
                                    [&] { return audio.size() / 2 >= frames; });
    }

    // The strongest tone of the left channel between `from` and `to` seconds of the heard audio.
    static double ToneHeard(const std::vector<float>& heard, double from, double to) {
        const std::vector<float> left = Deinterleave(heard, 2, 0);
        const size_t begin = static_cast<size_t>(from * kAudioRate);
        const size_t end = std::min(left.size(), static_cast<size_t>(to * kAudioRate));
        if (end <= begin) {
            return 0.0;
        }
        return FindToneFrequency(std::span<const float>(left.data() + begin, end - begin), kAudioRate, 300.0,
                                 3000.0);
    }

    static inline std::optional<veltrix::testing::TempDir> folder_;
    void* root_ = nullptr;
    void* device_ = nullptr;
    uint64_t handle_ = 0;
    uint64_t receiver_ = 0;
    void* audioCallback_ = nullptr;
    void* statsCallback_ = nullptr;
};

TEST_P(FlatRecordingStart, FirstReceiverHearsTheFirstSecondAndThePositionFollowsTheAudio) {
    Engine& k = Kestrune();
    // The pause between the calls is what is tested: a source left running unpaced reads
    // seconds of the recording in it.
    constexpr auto kPause = std::chrono::milliseconds(1500);
    switch (GetParam()) {
        case Order::ReceiverBeforeDeviceStart:
            AddReceiver(false);
            std::this_thread::sleep_for(kPause);
            ASSERT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
            break;
        case Order::ReceiverAfterDeviceStart:
        case Order::ReceiverReplacedWhilePlaying:
            ASSERT_EQ(k.ICoreRadioDevice_Start(device_), 1u);
            std::this_thread::sleep_for(kPause);
            AddReceiver(true);
            break;
    }

    size_t replacedAt = 0;
    if (GetParam() == Order::ReceiverReplacedWhilePlaying) {
        // The first receiver hears about a second; then it goes, and for a pause nobody listens.
        ASSERT_TRUE(WaitForFrames(static_cast<size_t>(1.1 * kAudioRate)));
        void* receiver = k.ICoreRadioDevice_GetReceiver(device_, receiver_);
        k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
        k.ICoreRadioReceiver_SetPlaybackStatsCallback(receiver, nullptr);
        ASSERT_EQ(k.ICoreRadioDevice_RemoveReceiver(device_, receiver_), 1u);
        {
            std::lock_guard lock(hostMutex);
            replacedAt = audio.size() / 2;
        }
        std::this_thread::sleep_for(kPause);
        AddReceiver(true);
    }

    ASSERT_TRUE(WaitForFrames(replacedAt + static_cast<size_t>(2.5 * kAudioRate)))
        << "no audio from the receiver";
    std::vector<float> heard;
    std::vector<Position> told;
    {
        std::lock_guard lock(hostMutex);
        heard = audio;
        told = positions;
    }

    if (GetParam() != Order::ReceiverReplacedWhilePlaying) {
        // The filters settle in the first tenths; each window keeps clear of the seconds' edges.
        EXPECT_NEAR(ToneHeard(heard, 0.25, 0.85), ToneOfSecond(0), 10.0) << "the first second heard";
        EXPECT_NEAR(ToneHeard(heard, 1.25, 1.85), ToneOfSecond(1), 10.0) << "the second second heard";
    } else {
        // The second receiver goes on where the first stopped (during the recording's second or
        // third second), not where a source reading on meanwhile would be.
        const double from = static_cast<double>(replacedAt) / kAudioRate;
        const double tone = ToneHeard(heard, from + 0.6, from + 0.9);
        EXPECT_TRUE(std::abs(tone - ToneOfSecond(1)) < 10.0 || std::abs(tone - ToneOfSecond(2)) < 10.0)
            << "after the pause the recording plays at " << tone << " Hz, the tone of second "
            << (tone - ToneOfSecond(0)) / 250.0;
    }

    // Every position the host is told lies within a second of the audio it has heard (the
    // pipeline's queues hold a fraction of a second; a reported second counts whole). A receiver
    // that is removed takes what it had in its queues along: there, two pipelines' worth.
    ASSERT_FALSE(told.empty()) << "no playback position reported";
    const double allowedLead = GetParam() == Order::ReceiverReplacedWhilePlaying ? 2.0 : 1.0;
    double largestLead = -1e9;
    for (const Position& p : told) {
        const double heardSeconds = static_cast<double>(p.framesHeard) / kAudioRate;
        largestLead = std::max(largestLead, static_cast<double>(p.current) - heardSeconds);
    }
    EXPECT_LE(largestLead, allowedLead)
        << "the reported position ran " << largestLead << " s ahead of the audio heard";
    std::cout << "largest lead of the reported position over the heard audio: " << largestLead << " s over "
              << told.size() << " reports\n";
}

INSTANTIATE_TEST_SUITE_P(Orders, FlatRecordingStart,
                         ::testing::Values(Order::ReceiverBeforeDeviceStart, Order::ReceiverAfterDeviceStart,
                                           Order::ReceiverReplacedWhilePlaying),
                         [](const ::testing::TestParamInfo<Order>& testInfo) {
                             std::ostringstream name;
                             PrintTo(testInfo.param, &name);
                             return name.str();
                         });

}  // namespace
