/*
 * Checks how DeviceController starts, paces, retunes and stops a source, and how it passes the
 * source's events on. Blocks arrive on the source's thread, which waits on a manual clock until a
 * test advances it, so the usual sequence is to wait for the pending time, advance the clock to
 * it, and wait for the block. Recorders collect blocks and events under their own locks for the
 * test thread to read. Listeners and observers are added before the source is acquired or an event
 * is fired, so that the first one is not missed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "server/DeviceController.h"
#include "server/tests/ServerTestSupport.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WaitUntil.h"

namespace {

using namespace veltrix::servertest;
using veltrix::testing::WaitUntil;
using Duration = DeviceControllerClock::Duration;

// Records the release time of every block on the manual clock.
struct BlockRecorder : IRadioDeviceIqListener {
    explicit BlockRecorder(ManualClock& c) : clock(c) {}
    void ProcessIq(uint16_t deviceId, complex_t* samples, uint32_t count) override {
        // Both vectors grow under one lock, so entry k of one belongs to entry k of the other
        // whenever a test holds the mutex.
        std::lock_guard<std::mutex> lock(mutex);
        times.push_back(clock.Now());
        counts.push_back(count);
    }
    size_t Blocks() {
        std::lock_guard<std::mutex> lock(mutex);
        return times.size();
    }
    ManualClock& clock;
    std::mutex mutex;
    std::vector<Duration> times;
    std::vector<uint32_t> counts;
};

// Turns each notification into a short text, so that a test can compare the events and their order
// in one step. Numbers are cut to integers: a gain of 12.0 with value 3 reads "gain 12 3".
struct EventLog : IDeviceControllerObserver {
    void DeviceParametersChanged(uint16_t id, void* originator) override {
        // The originator is only tested for null, so any non-null address can play the client.
        Add("parameters " + std::to_string(id) + (originator ? " by client" : " by server"));
    }
    void DeviceSampleRateChanged(uint16_t id, double rate) override {
        Add("rate " + std::to_string(int64_t(rate)));
    }
    void DeviceGainCorrectionChanged(uint16_t, float value) override {
        Add("correction " + std::to_string(int(value)));
    }
    void DeviceGainChanged(uint16_t, float gain, uint32_t value) override {
        Add("gain " + std::to_string(int(gain)) + " " + std::to_string(value));
    }
    void DeviceOverloadChanged(uint16_t, bool overload) override {
        Add(overload ? "overload on" : "overload off");
    }
    void DeviceHdrEnableChanged(uint16_t, bool) override { Add("hdr"); }
    void DeviceDisconnectedChanged(uint16_t) override { Add("disconnected"); }
    void Add(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(text);
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the log as it is read, so each Take shows just what happened since the one
        // before.
        return std::exchange(events, {});
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

constexpr double kRate = 250'000.0;

TEST(DeviceController, RecordingBlocksAreReleasedAtTheSourceRate) {
    StationRecording recording(kRate, 1.0);
    ASSERT_TRUE(recording.opened);
    auto clock = std::make_shared<ManualClock>();
    clock->AdvanceTo(5s);  // an origin that is not 0
    DeviceController controller(recording.source, clock);
    BlockRecorder recorder(*clock);
    controller.AddIqListener(&recorder);

    const uint32_t length = CoreRadioWavRecordingFileSource::GetBlockSize(kRate);
    controller.AcquireSource();
    // The first block is due at the origin itself, so it comes without the clock being moved.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Blocks() == 1; }, kTimeout));
    for (int k = 1; k <= 6; ++k) {
        // Computed from the origin for each block, not by adding up rounded steps, so rounding
        // errors do not build up. With a length of 2500, for example, block 3 would be due 30 ms
        // after the origin.
        const Duration due = 5s + Duration(int64_t(std::llround(k * double(length) / kRate * 1e9)));
        // Once the source's thread is seen waiting for exactly this time, the count checked next
        // cannot change until the clock moves.
        ASSERT_TRUE(WaitUntil([&] { return clock->Pending() == due; }, kTimeout)) << "block " << k;
        EXPECT_EQ(recorder.Blocks(), size_t(k));  // held until its time
        // Advanced to the due time and no further, which is why the recorded times can be compared
        // for equality below.
        clock->AdvanceTo(due);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Blocks() == size_t(k + 1); }, kTimeout));
    }
    {
        // Released before the controller's listener lock is taken below: the source thread takes
        // the two in the other order.
        std::lock_guard<std::mutex> lock(recorder.mutex);
        for (size_t k = 0; k < recorder.times.size(); ++k) {
            EXPECT_EQ(recorder.counts[k], length);
            EXPECT_EQ(recorder.times[k],
                      5s + Duration(int64_t(std::llround(k * double(length) / kRate * 1e9))));
        }
    }
    // The recorder is declared after the controller and so destroyed before it, which means it has
    // to be unregistered first.
    controller.RemoveIqListener(&recorder);
    controller.ReleaseSource();  // ends the wait of the next block
    EXPECT_FALSE(controller.IsStreaming());
}

TEST(DeviceController, UseCountStartsTheSourceForTheFirstUserAndStopsItAfterTheLast) {
    StationRecording recording(kRate, 1.0);
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source, std::make_shared<ManualClock>());
    struct Step {
        bool acquire;
        int32_t count;
        bool streaming;
    };
    // Streaming changes only on the steps from 0 to 1 and from 1 to 0. The last pair shows that
    // the source can be started again after a full stop.
    const Step steps[] = {{true, 1, true},   {true, 2, true}, {false, 1, true},
                          {false, 0, false}, {true, 1, true}, {false, 0, false}};
    for (const Step& step : steps) {
        step.acquire ? controller.AcquireSource() : controller.ReleaseSource();
        EXPECT_EQ(controller.GetUseCount(), step.count);
        EXPECT_EQ(controller.IsStreaming(), step.streaming);
        // Checked without waiting: both calls must return with the source's thread already started
        // or ended.
        EXPECT_EQ(recording.source.IsWorkerThreadRunning(), step.streaming);
    }
}

// A front end whose start switches its bias-T off, whatever was asked for before.
class BiasTFrontEnd : public veltrix::testing::SyntheticIqSource {
public:
    BiasTFrontEnd()
        : SyntheticIqSource(Paced(), [](complex_t* samples, uint32_t count) {
              std::fill(samples, samples + count, complex_t{});
          }) {}
    static Config Paced() {
        Config config;
        config.realTime = true;
        return config;
    }
    bool Start() override {
        // Forgets any earlier request, so powered can be true after a start only if SetBiasTEnable
        // is called again once the thread runs.
        powered = false;
        return SyntheticIqSource::Start();
    }
    bool SetBiasTEnable(bool enable) override {
        asked = enable;
        powered = enable && IsWorkerThreadRunning();
        return true;
    }
    // Tells what was asked for, which can differ from what is powered.
    bool GetBiasTEnable() override { return asked; }
    std::atomic<bool> asked{false};
    std::atomic<bool> powered{false};
};

TEST(DeviceController, ABiasTAskedForBeforeTheStreamIsOnOnceTheFrontEndStreams) {
    // The second half of the check is that a bias-T nobody asked for stays off.
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "not asked for");
        BiasTFrontEnd front;
        ASSERT_EQ(front.Open("SYNTHETIC", 0), 0u);
        DeviceController controller(front, std::make_shared<ManualClock>());
        // The thread is not running yet, so this call sets asked but leaves powered false. The
        // controller has to repeat it as part of AcquireSource.
        controller.SetBiasTEnable(asked, 0, nullptr);
        controller.AcquireSource();
        EXPECT_EQ(front.powered, asked);
        // A rate change restarts the stream: the bias-T stays as asked.
        controller.SetSampleRate(500'000.0, 0, nullptr);
        EXPECT_EQ(front.powered, asked);
        controller.ReleaseSource();
        front.Close();
    }
}

TEST(DeviceController, RefusedSampleRateChangeTellsTheRateTheSourceRuns) {
    StationRecording recording(kRate, 1.0);
    ASSERT_TRUE(recording.opened);
    auto clock = std::make_shared<ManualClock>();
    DeviceController controller(recording.source, clock);
    BlockRecorder recorder(*clock);
    EventLog log;
    controller.AddObserver(&log);
    controller.AddIqListener(&recorder);
    controller.AcquireSource();
    // Waits until the first block is out and the thread sleeps before the second. The clock is not
    // moved in this test, so another block can come only from a restart.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Blocks() == 1 && clock->Pending().count() > 0; }, kTimeout));

    int client = 0;
    EXPECT_FALSE(controller.SetSampleRate(3'000'000.0, 0, &client));
    // The refusal is announced with the rate still in use, 250000, so that whoever asked for
    // 3000000 learns what really runs.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"parameters 0 by client", "rate 250000"}));
    EXPECT_TRUE(controller.IsStreaming());
    // Restarted: the file plays again from a fresh pacing origin, so its first block is due now.
    EXPECT_TRUE(WaitUntil([&] { return recorder.Blocks() >= 2; }, kTimeout));

    EXPECT_FALSE(controller.SetCenterFrequency(101'000'000, 0, nullptr));
    // The null originator reads as the server, and a refused frequency brings no rate event.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"parameters 0 by server"}));
    controller.ReleaseSource();
    EXPECT_FALSE(controller.SetSampleRate(1'000'000.0, 0, nullptr));  // not streaming: only set
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"parameters 0 by server", "rate 250000"}));
    EXPECT_FALSE(recording.source.IsWorkerThreadRunning());
    controller.RemoveIqListener(&recorder);
}

TEST(DeviceController, SourceEventsAreCachedAndPassedOnWithoutTheReason) {
    StationRecording recording(kRate, 1.0);
    ASSERT_TRUE(recording.opened);
    DeviceController controller(recording.source);
    EventLog log;
    controller.AddObserver(&log);
    // The source is never started here. The events are fired on the test's own thread, so the log
    // can be read without waiting.
    recording.source.gainListeners.Notify(&ICoreRadioSourceGainListener::OnGainReady, 12.0f, 3u);
    recording.source.gainCorrectionListeners.Notify(
        &ICoreRadioSourceGainCorrectionListener::OnGainCorrectionReady, -4.0f);
    recording.source.overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, true);
    recording.source.disconnectedListeners.Notify(&ICoreRadioSourceDisconnectedListener::OnDisconnectedReady,
                                                  77u);
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"gain 12 3", "correction -4", "overload on", "disconnected"}));
    // The getters must return the values just announced, which shows that the controller keeps
    // them as they pass through.
    EXPECT_EQ(controller.GetGain(), 12.0f);
    EXPECT_EQ(controller.GetGainValue(), 3u);
    EXPECT_EQ(controller.GetGainCorrection(), -4.0f);
    EXPECT_TRUE(controller.GetOverload());
    EXPECT_FALSE(controller.GetHdrEnable());
    EXPECT_EQ(controller.QuerySource([](ICoreRadioSource& s) { return s.GetDeviceCenterFrequency(); }),
              100'000'000u);
    controller.RemoveObserver(&log);
    recording.source.overloadListeners.Notify(&ICoreRadioSourceOverloadListener::OnOverloadReady, false);
    EXPECT_TRUE(log.Take().empty());
}

TEST(DeviceController, DestroyingTheControllerEndsAPacingWait) {
    StationRecording recording(kRate, 1.0);
    auto clock = std::make_shared<ManualClock>();
    {
        DeviceController controller(recording.source, clock);
        // No ReleaseSource follows, because the destructor alone has to end the wait.
        controller.AcquireSource();
        // Makes sure the thread is really asleep in the pacing wait before the controller goes
        // away.
        ASSERT_TRUE(WaitUntil([&] { return clock->Pending().count() > 0; }, kTimeout));
    }
    // Nobody advances the clock, so a thread still waiting on it would show here as a Stop that
    // cannot finish.
    recording.source.Stop();
}

}  // namespace
