/*
 * Drives a synthetic radio source through open, start, stop and close and checks what reaches its
 * listeners. Counter supplies a generator that numbers the samples, and Attach registers one
 * Recorder for IQ blocks, gain, overload and disconnect reports. Since sample n carries the value
 * n, a lost, repeated or swapped block shows up as a value that differs from its index. The source
 * delivers on its own thread while it runs, so the recorder guards its data with a mutex and the
 * tests take that mutex before reading.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/SyntheticIqSource.h"

namespace {

using veltrix::testing::SyntheticIqSource;
using namespace std::chrono_literals;
// Upper bound for a wait on the source's thread; a hang becomes a failed assertion instead of a
// test that never ends.
constexpr auto kTimeout = 30s;

// Numbers the samples so that order, gaps and repeats are visible at the listener.
SyntheticIqSource::Generator Counter() {
    // The count lives behind a shared_ptr so that copies of the lambda go on with the same
    // numbering. A float holds whole numbers exactly up to 2^24 = 16,777,216; in longer streams
    // neighbouring samples would start to share a value.
    auto next = std::make_shared<uint32_t>(0);
    return [next](complex_t* samples, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i, ++*next) {
            samples[i] = {static_cast<float>(*next), 0.0f};
        }
    };
}

class Recorder : public ICoreRadioSourceIqListener,
                 public ICoreRadioSourceGainListener,
                 public ICoreRadioSourceOverloadListener,
                 public ICoreRadioSourceDisconnectedListener {
public:
    // Keeps the real part alone, because Counter sets the imaginary part to zero. One thread id is
    // stored per block, not per sample.
    void OnIqReady(complex_t* samples, uint32_t count) override {
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        blockSizes.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            values.push_back(samples[i].re);
        }
    }
    // The gain is cut to a whole number for the text: -12.0 with value 3 becomes "gain -12 3".
    void OnGainReady(float gain, uint32_t value) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("gain " + std::to_string(static_cast<int>(gain)) + " " + std::to_string(value));
        threads.push_back(std::this_thread::get_id());
    }
    void OnOverloadReady(bool overload) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::string("overload ") + (overload ? "on" : "off"));
    }
    void OnDisconnectedReady(uint32_t reason) override {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("disconnected " + std::to_string(reason));
        // Taken under the same lock as the samples, so it is the exact number that had arrived
        // when the disconnect was reported.
        samplesAtDisconnect = values.size();
    }

    std::mutex mutex;
    std::vector<float> values;
    std::vector<uint32_t> blockSizes;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    size_t samplesAtDisconnect = 0;
};

// Gain, overload and disconnect reports all go to one recorder and so into one `events` list,
// which makes their order relative to each other testable.
void Attach(SyntheticIqSource& source, Recorder& r) {
    source.iqListeners.Register(&r);
    source.gainListeners.Register(&r);
    source.overloadListeners.Register(&r);
    source.disconnectedListeners.Register(&r);
}

TEST(SyntheticIqSource, PlaysTheGeneratedSignalInBlocksOnItsOwnThread) {
    SyntheticIqSource::Config config;
    config.blockLength = 1000;
    // Ten full blocks of 1000 and a last one of 500, hence the 11 block sizes checked below.
    config.totalSamples = 10500;
    config.blockingInput = true;
    SyntheticIqSource source(config, Counter());
    Recorder r;
    Attach(source, r);

    EXPECT_TRUE(source.GetUseBlockingInput());
    EXPECT_EQ(source.GetWorkerThreadName(), "SyntheticIqSource");
    EXPECT_FALSE(source.Start());  // not open yet
    ASSERT_EQ(source.Open("synthetic", 0), 0u);
    EXPECT_EQ(source.Open("synthetic", 0), 2u);  // already open
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(source.WaitUntilFinished(kTimeout));
    EXPECT_TRUE(source.Close());

    std::lock_guard<std::mutex> lock(r.mutex);
    ASSERT_EQ(r.values.size(), 10500u);
    for (size_t i = 0; i < r.values.size(); ++i) {
        ASSERT_EQ(r.values[i], static_cast<float>(i));
    }
    EXPECT_EQ(r.blockSizes.size(), 11u);
    EXPECT_EQ(r.blockSizes.back(), 500u);
    for (auto id : r.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(SyntheticIqSource, DefaultsToDroppingInputAndAnswersLikeASource) {
    // The generator may be null here because the source is never opened or started in this test.
    SyntheticIqSource source({}, nullptr);
    EXPECT_FALSE(source.GetUseBlockingInput());
    EXPECT_EQ(source.GetDeviceSampleRate(), 2000000.0);
    EXPECT_TRUE(source.SetCenterFrequency(94000000));
    EXPECT_EQ(source.GetDeviceCenterFrequency(), 94000000u);
    EXPECT_FALSE(source.SetSampleRate(0.0));
    CoreRadioDeviceList devices;
    EXPECT_TRUE(source.Enumerate(devices, false));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.front().type, source.GetSourceId());
}

TEST(SyntheticIqSource, RaisesReportsOnTheSourceThreadWhileRunningAndStopsAfterDisconnect) {
    SyntheticIqSource::Config config;
    config.blockLength = 256;
    config.sampleRate = 1000000.0;
    config.realTime = true;  // keeps the recorded stream short
    SyntheticIqSource source(config, Counter());
    Recorder r;
    Attach(source, r);

    // Not running: delivered at once on the caller's thread.
    source.RaiseOverload(true);
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.events, std::vector<std::string>{"overload on"});
    }

    ASSERT_EQ(source.Open("synthetic", 0), 0u);
    ASSERT_TRUE(source.Start());
    // 2048 samples are eight blocks, so the reports that follow are raised while the stream is
    // really running.
    ASSERT_TRUE(source.WaitForSamples(2048, kTimeout));
    source.RaiseGain(-12.0f, 3);
    source.RaiseOverload(false);
    source.RaiseDisconnect(7);
    ASSERT_TRUE(source.WaitForReports(kTimeout));
    // Read after the wait, when the disconnect has been delivered; from then on this count must
    // stand still.
    const uint64_t afterDisconnect = source.GetSamplesDelivered();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        EXPECT_EQ(r.events,
                  (std::vector<std::string>{"overload on", "gain -12 3", "overload off", "disconnected 7"}));
        EXPECT_NE(r.threads.back(), std::this_thread::get_id());  // the gain report came from the source
        EXPECT_EQ(r.samplesAtDisconnect, afterDisconnect);
    }
    // After the disconnect no more samples come; a new start plays on.
    source.RaiseGain(1.0f, 0);
    // Waiting for one more report leaves room for a stray block to turn up before the count is
    // compared again.
    ASSERT_TRUE(source.WaitForReports(kTimeout));
    EXPECT_EQ(source.GetSamplesDelivered(), afterDisconnect);
    ASSERT_TRUE(source.Stop());
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(source.WaitForSamples(afterDisconnect + 1024, kTimeout));
    ASSERT_TRUE(source.Stop());

    std::lock_guard<std::mutex> lock(r.mutex);
    // The generator keeps its count across the disconnect and the second start, so value and index
    // still match. A block generated but never delivered would shift everything after it.
    for (size_t i = 0; i < r.values.size(); ++i) {
        ASSERT_EQ(r.values[i], static_cast<float>(i));
    }
}

TEST(SyntheticIqSource, RealTimePacingFollowsTheSampleRate) {
    SyntheticIqSource::Config config;
    config.sampleRate = 1000000.0;
    config.blockLength = 10000;
    config.totalSamples = 50000;
    config.realTime = true;
    std::mutex mutex;
    std::vector<std::chrono::nanoseconds> dues;
    // The callback uses `mutex` and `dues` by reference. They are declared before the source and
    // are therefore destroyed after it.
    config.onPace = [&](std::chrono::nanoseconds due) {
        std::lock_guard<std::mutex> lock(mutex);
        dues.push_back(due);
    };
    SyntheticIqSource source(config, Counter());
    ASSERT_EQ(source.Open("synthetic", 0), 0u);
    ASSERT_TRUE(source.Start());
    ASSERT_TRUE(source.WaitUntilFinished(kTimeout));
    source.Stop();
    // Each block after the first is due one block period (10 ms) after the one before it.
    std::lock_guard<std::mutex> lock(mutex);
    // 50,000 samples make five blocks. The first one goes out without a wait, which leaves four
    // due times: 10, 20, 30 and 40 ms.
    ASSERT_EQ(dues.size(), 4u);
    for (size_t i = 0; i < dues.size(); ++i) {
        const double dueMs = std::chrono::duration<double, std::milli>(dues[i]).count();
        // Compares the planned due times, not measured ones, so a busy machine does not upset the
        // 1 microsecond tolerance.
        EXPECT_NEAR(dueMs, 10.0 * static_cast<double>(i + 1), 1e-3) << i;
    }
}

}  // namespace
