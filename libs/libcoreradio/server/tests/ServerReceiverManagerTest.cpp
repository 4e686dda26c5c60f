/*
 * Plays a synthetic three-station recording through a device controller into the receiver manager
 * and checks what comes out: audio, raw IQ, display lines, and the bookkeeping of ids, rates and
 * run count. Blocks travel from the controller to Feed, which passes them to the manager; the
 * manager's receivers then call lambdas that store results for the test thread. ServedRecording
 * wires this chain, and playback starts once a test calls AcquireSource. Tests that check settings
 * or state alone never acquire the source. Results shared with the callbacks are atomic or guarded
 * by a mutex, and receivers are stopped before the locals their callbacks write to go away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "server/CoreRadioServerReceiverManager.h"
#include "server/DeviceController.h"
#include "server/tests/ServerTestSupport.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"

namespace {

using namespace veltrix::servertest;
using veltrix::devicetest::kStations;
using veltrix::testing::WaitUntil;

// The rates expected in the tests derive from this one: 2,000,000 / 4 = 500,000, / 32 = 62,500 and
// / 64 = 31,250. Changing it means recomputing them.
constexpr double kRate = 2'000'000.0;
constexpr uint64_t kCentre = 100'000'000;

// Feeds the device controller's IQ blocks to the manager, as the server core does, and counts
// them as stream time.
struct Feed : IRadioDeviceIqListener {
    // Keeps a reference, so the manager has to outlive the feed.
    explicit Feed(CoreRadioServerReceiverManager& m) : manager(m) {}
    void ProcessIq(uint16_t, complex_t* samples, uint32_t count) override {
        manager.OnIqReady(samples, count);
        // Added after the manager has taken the block, so fed never counts samples that were not
        // yet handed over.
        fed += count;
    }
    CoreRadioServerReceiverManager& manager;
    std::atomic<uint64_t> fed{0};
};

// Records reconfigure calls under a lock, as they may come from a thread other than the one that
// reads them.
struct ReconfigureLog : ICoreRadioServerReceiverManagerReconfigureListener {
    void OnReceiverReconfigured(uint64_t id, double rate) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.emplace_back(id, rate);
    }
    std::vector<std::pair<uint64_t, double>> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the log as it reads it, so each Take returns just the calls since the previous
        // one. Tests use a bare Take to discard the calls caused by their setup.
        return std::exchange(calls, {});
    }
    std::mutex mutex;
    std::vector<std::pair<uint64_t, double>> calls;
};

// The manager over the device controller playing the three-station recording (in real time, or
// slower where the sanitizer slows the signal path).
struct ServedRecording {
    // The initialisers follow the declaration order of the members: controller needs recording,
    // manager needs controller, and feed needs manager. Although log is declared last, it is
    // already constructed when the body registers it.
    ServedRecording()
        : recording(kRate, 1.0, kCentre),
          controller(recording.source, std::make_shared<SignalPaceClock>()),
          manager(controller, 20, 20),
          feed(manager) {
        manager.AddReconfigureListener(&log);
        manager.Initialise(recording.source.GetDeviceSampleRate());
        // Attached after Initialise, so the manager knows its sample rate before a block can reach
        // it.
        controller.AddIqListener(&feed);
    }
    ~ServedRecording() {
        // A test may have released the source itself, as the raw IQ test does, or never acquired
        // it. Releasing only while the use count is above zero keeps acquire and release balanced.
        if (controller.GetUseCount() > 0) {
            controller.ReleaseSource();
        }
        // Both listeners are members of this object, so they are unregistered before the members
        // are destroyed.
        controller.RemoveIqListener(&feed);
        manager.RemoveReconfigureListener(&log);
    }
    StationRecording recording;
    DeviceController controller;
    CoreRadioServerReceiverManager manager;
    Feed feed;
    ReconfigureLog log;
};

// The left channel of one receiver's internal audio.
struct AudioTap {
    std::mutex mutex;
    std::vector<float> left;
    size_t Frames() {
        std::lock_guard<std::mutex> lock(mutex);
        return left.size();
    }
};

// Runs three AM receivers at once, one per station, and checks that each hears its own tone with
// the other stations at least 60 dB down.
TEST(CoreRadioServerReceiverManager, AudioReceiversDeliverTheirStationsWithTheClientTag) {
    ServedRecording served;
    auto& manager = served.manager;
    // The callbacks write to these arrays by reference. They are declared after served and so are
    // destroyed before it releases the source, which is why the receivers are stopped and removed
    // at the end of the test.
    AudioTap taps[3];
    std::atomic<uint32_t> noiseFloorTags[3] = {0, 0, 0};
    for (size_t k = 0; k < 3; ++k) {
        uint64_t id = 0;
        ASSERT_TRUE(manager.AddReceiver(id, CoreRadioServerReceiverManager::AudioReceiver));
        ASSERT_TRUE(manager.SetReceiverDemodulator(id, ICoreRadioReceiver::Am));
        // Takes an absolute frequency despite its name: the recording's centre plus the station's
        // offset from it.
        ASSERT_TRUE(manager.SetReceiverTuneOffset(id, int64_t(kCentre) + int64_t(kStations[k].offset)));
        CoreRadioIqReceiver* receiver = manager.GetReceiver(id);
        // Tags 100 to 102 differ from the manager's own ids 1 to 3 and from the initial 0, so the
        // check below can tell which of them the noise floor callback was given.
        receiver->SetClientReceiverId(uint32_t(100 + k));
        receiver->SetInternalAudioCallback(
            [&tap = taps[k]](receiverid_t, const float* samples, uint32_t frames) {
                std::lock_guard<std::mutex> lock(tap.mutex);
                for (uint32_t i = 0; i < frames; ++i) {
                    // Samples are interleaved stereo, so frame i has its left value at index 2 *
                    // i.
                    tap.left.push_back(samples[2 * i]);
                }
            });
        receiver->SetInternalNoiseFloorCallback([&tag = noiseFloorTags[k]](receiverid_t,
                                                                           receivercontext_t context, float,
                                                                           uint32_t) { tag = context; });
        manager.StartReceiver(id);
    }
    served.controller.AcquireSource();
    for (auto& tap : taps) {
        // 96,000 frames are two seconds at 48 kHz. Half a second is skipped below, which leaves at
        // least 1.5 seconds to measure.
        ASSERT_TRUE(WaitUntil([&] { return tap.Frames() >= 96'000; }, kTimeout));
    }
    for (size_t k = 0; k < 3; ++k) {
        // The stream is still running and push_back may move the vector's storage, so the lock is
        // held for the whole measurement.
        std::lock_guard<std::mutex> lock(taps[k].mutex);
        const auto audio = veltrix::testing::SkipSeconds(taps[k].left, 48000.0, 0.5);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(audio, 48000.0, 300.0, 3000.0), kStations[k].tone,
                    0.1)
            << k;
        EXPECT_GT(veltrix::devicetest::WorstSeparationDb(audio, k), 60.0) << k;
    }
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(WaitUntil([&] { return noiseFloorTags[k] == 100 + k; }, kTimeout)) << k;
    }
    // The ids are known without having been stored: a new manager hands out 1, 2 and 3.
    for (uint64_t id = 1; id <= 3; ++id) {
        manager.StopReceiver(id);
        EXPECT_TRUE(manager.RemoveReceiver(id));
    }
}

TEST(CoreRadioServerReceiverManager, RawReceiverDeliversTheDecimatedRateInStreamTime) {
    ServedRecording served;
    auto& manager = served.manager;
    uint64_t id = 0;
    ASSERT_TRUE(manager.AddReceiver(id, CoreRadioServerReceiverManager::RawIqReceiver));
    EXPECT_EQ(manager.GetReceiver(id)->GetDemodulator(), ICoreRadioReceiver::RawIq);
    // Drops the calls made by AddReceiver, so the next Take shows the decimation change alone.
    served.log.Take();
    ASSERT_TRUE(manager.SetReceiverDecimation(id, 6));
    // The exponent 6 means a division by 2^6 = 64, and 2,000,000 / 64 = 31,250. Listeners hear of
    // it exactly once.
    EXPECT_EQ(served.log.Take(), (std::vector<std::pair<uint64_t, double>>{{id, 31250.0}}));
    std::atomic<uint64_t> raw{0};
    manager.GetReceiver(id)->SetInternalRawIqCallback(
        [&](receiverid_t, complex_t*, uint32_t n) { raw += n; });
    manager.StartReceiver(id);
    // Counted from the first sample fed to the end of a stopped stream, so the blocks on their
    // way through the receiver's threads when a count is read do not enter the rate; what the
    // chain holds back at the end (under two blocks) is under 2 % of four seconds.
    served.controller.AcquireSource();
    // Four seconds of stream time, 8,000,000 samples. Counting samples instead of reading a clock
    // keeps the result independent of how fast the recording is played.
    ASSERT_TRUE(WaitUntil([&] { return served.feed.fed >= uint64_t(4 * kRate); }, kTimeout));
    served.controller.ReleaseSource();
    // Read after the release, so that the count is the final one for the stopped stream.
    const uint64_t fed = served.feed.fed;
    const double expected = double(fed) / 64.0;
    // The receiver's threads may still be working off their last blocks. For 8,000,000 samples
    // fed, 125,000 are expected and the wait ends at 121,250.
    ASSERT_TRUE(WaitUntil([&] { return double(raw) >= expected * 0.97; }, kTimeout))
        << raw << " of " << expected << " samples";
    const double rate = double(raw) / (double(fed) / kRate);
    // The wait above already secures the lower bound, as raw can only grow. This check adds the
    // upper one, 32,187.5 S/s, which surplus or repeated samples would exceed.
    EXPECT_NEAR(rate, 31250.0, 31250.0 * 0.03);
    std::printf("raw IQ: %.0f S/s against stream time\n", rate);
    manager.StopReceiver(id);
    manager.RemoveReceiver(id);
}

// Tries values on both sides of the limits for a raw receiver's decimation and resampler rate. No
// samples flow, as the source is never acquired.
TEST(CoreRadioServerReceiverManager, RawOutputLimitsAreRefusedWithoutChange) {
    StationRecording recording(kRate, 1.0, kCentre);
    DeviceController controller(recording.source);
    CoreRadioServerReceiverManager manager(controller, 20, 20);
    manager.Initialise(kRate);
    uint64_t id = 0;
    ASSERT_TRUE(manager.AddReceiver(id, CoreRadioServerReceiverManager::RawIqReceiver));
    ASSERT_TRUE(manager.SetReceiverDecimation(id, 6));
    struct DecimationCase {
        uint32_t exponent;
        bool accepted;
    };
    // At 2 MS/s an exponent of 10 leaves about 1,953 S/s and is taken, while 11 would leave about
    // 977 and is refused. Exponents 32 and 40 also exceed what a 32-bit shift can express. The
    // list ends on 6 because the rate cases below depend on its 31,250 S/s.
    for (const DecimationCase c :
         {DecimationCase{21, false}, {32, false}, {40, false}, {11, false}, {10, true}, {6, true}}) {
        EXPECT_EQ(manager.SetReceiverDecimation(id, c.exponent), c.accepted) << c.exponent;
    }
    EXPECT_EQ(manager.GetReceiver(id)->GetRawDecimation(), 6u);
    struct RateCase {
        double rate;
        bool accepted;
    };
    // With a decimated rate of 31,250 S/s, that rate itself is accepted and 31,251 is not. NAN
    // needs its own case because every ordered comparison with it is false, so a check that only
    // looks for values too low or too high would let it pass.
    for (const RateCase c : {RateCase{500.0, false},
                             {-1.0, false},
                             {NAN, false},
                             {31251.0, false},
                             {1e12, false},
                             {0.0, true},
                             {1000.0, true},
                             {31250.0, true},
                             {24000.0, true}}) {
        EXPECT_EQ(manager.SetReceiverResamplerRate(id, c.rate), c.accepted) << c.rate;
    }
    // 24,000 is the last accepted case, so it is the rate that remains.
    EXPECT_EQ(manager.GetReceiver(id)->GetRawResamplerRate(), 24000.0);
    // An id that no receiver has is refused, even with values that are valid in themselves.
    EXPECT_FALSE(manager.SetReceiverDecimation(999, 6));
    EXPECT_FALSE(manager.SetReceiverResamplerRate(999, 0.0));
    manager.RemoveReceiver(id);
}

TEST(CoreRadioServerReceiverManager, IdsAreLowestFreeAndDecimationFollowsTheDemodulator) {
    StationRecording recording(kRate, 1.0, kCentre);
    DeviceController controller(recording.source);
    CoreRadioServerReceiverManager manager(controller, 20, 20);
    ReconfigureLog log;
    manager.AddReconfigureListener(&log);
    manager.Initialise(kRate);
    std::vector<uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        uint64_t id = 0;
        ASSERT_TRUE(manager.AddReceiver(id, CoreRadioServerReceiverManager::AudioReceiver));
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));
    // Every add tells each listener twice: from the configuration and once the entry exists.
    EXPECT_EQ(log.Take().size(), 6u);
    EXPECT_TRUE(manager.RemoveReceiver(2));
    EXPECT_FALSE(manager.RemoveReceiver(2));
    uint64_t again = 0;
    ASSERT_TRUE(manager.AddReceiver(again, CoreRadioServerReceiverManager::AudioReceiver));
    // The gap left by receiver 2 is filled before a 4 is handed out.
    EXPECT_EQ(again, 2u);

    // 2 MS/s: 24 kHz channels decimate by 32 (62.5 kHz) and halve once more in the receiver; WFM
    // by 4 (500 kHz) and halves once more.
    EXPECT_EQ(manager.GetDownconvert(1)->GetOutputSampleRate(), 62500.0);
    EXPECT_EQ(manager.GetReceiver(1)->GetExtraStages(), 1u);
    // A 200 kHz selection is wider than the 62.5 kHz channel, yet the output rate stays: it
    // follows the demodulator and not the bandwidth.
    ASSERT_TRUE(manager.SetReceiverBandwidth(1, 200000));
    EXPECT_EQ(manager.GetDownconvert(1)->GetOutputSampleRate(), 62500.0);
    log.Take();
    ASSERT_TRUE(manager.SetReceiverDemodulator(1, ICoreRadioReceiver::Nfm));
    // Nfm uses the same channel rate as the mode before it, so there is nothing to tell the
    // listeners. Wfm needs another rate and causes one call.
    EXPECT_TRUE(log.Take().empty());
    ASSERT_TRUE(manager.SetReceiverDemodulator(1, ICoreRadioReceiver::Wfm));
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_EQ(manager.GetDownconvert(1)->GetOutputSampleRate(), 500000.0);
    EXPECT_EQ(manager.GetReceiver(1)->GetExtraStages(), 1u);

    EXPECT_FLOAT_EQ(CoreRadioServerReceiverManager::ZoomScale(0), 1.0f);
    // 31.6228 is 10^1.5, so zoom 10 narrows the 2 MHz span to about 63 kHz.
    EXPECT_NEAR(CoreRadioServerReceiverManager::ZoomScale(10), 31.6228f, 1e-3f);
    EXPECT_FALSE(manager.SetReceiverTuneOffset(99, 0));
    EXPECT_EQ(manager.GetReceiver(99), nullptr);
    for (uint64_t id : {1, 2, 3}) {
        manager.RemoveReceiver(id);
    }
    // The log is declared after the manager and destroyed before it, so it has to be unregistered
    // here.
    manager.RemoveReconfigureListener(&log);
}

// The run count is the number of started receivers, and the manager runs while it is above zero.
// The test checks state only and plays no samples.
TEST(CoreRadioServerReceiverManager, RunCountStartsTheFftWorkerAndReconfigurationKeepsReceiversRunning) {
    ServedRecording served;
    auto& manager = served.manager;
    uint64_t a = 0, b = 0;
    ASSERT_TRUE(manager.AddReceiver(a, CoreRadioServerReceiverManager::AudioReceiver));
    ASSERT_TRUE(manager.AddReceiver(b, CoreRadioServerReceiverManager::AudioReceiver));
    EXPECT_FALSE(manager.IsRunning());
    manager.StartReceiver(a);
    manager.StartReceiver(a);  // already started: counted once
    EXPECT_EQ(manager.GetRunCount(), 1);
    EXPECT_TRUE(manager.IsRunning());
    manager.StartReceiver(b);
    EXPECT_EQ(manager.GetRunCount(), 2);

    // Kept to show that a change of demodulator reconfigures the existing receiver: callers may
    // hold this pointer across it.
    CoreRadioIqReceiver* receiver = manager.GetReceiver(a);
    ASSERT_TRUE(manager.SetReceiverDemodulator(a, ICoreRadioReceiver::Am));
    ASSERT_TRUE(manager.SetReceiverDemodulator(a, ICoreRadioReceiver::Nfm));
    EXPECT_EQ(manager.GetReceiver(a), receiver);
    EXPECT_TRUE(receiver->IsStarted());
    ASSERT_TRUE(manager.SetReceiverDemodulator(a, ICoreRadioReceiver::Wfm));
    EXPECT_TRUE(receiver->IsStarted());
    EXPECT_EQ(manager.GetReceiver(a)->GetDemodulator(), ICoreRadioReceiver::Wfm);

    // A rate change restarts receivers a client had stopped.
    manager.StopReceiver(b);
    EXPECT_EQ(manager.GetRunCount(), 1);
    // Stop, Initialise and Start in this order are the steps of a rate change, here with the same
    // rate. Start brings the stopped receiver b back, so the count goes from 1 to 2.
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
    manager.Initialise(kRate);
    manager.Start();
    EXPECT_TRUE(manager.GetReceiver(b)->IsStarted());
    EXPECT_EQ(manager.GetRunCount(), 2);

    manager.StopReceiver(a);
    manager.StopReceiver(b);
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(manager.RemoveReceiver(a));
    EXPECT_TRUE(manager.RemoveReceiver(b));
}

// Bins whose level is a local maximum well above the line's median.
std::vector<int> PeakBins(const std::vector<uint8_t>& line) {
    std::vector<uint8_t> sorted(line);
    // Works on a copy because nth_element reorders its input, while the peak search needs the bins
    // in order. The line must not be empty, as its middle element is read; the caller checks the
    // width first.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int median = sorted[sorted.size() / 2];
    std::vector<int> peaks;
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        // The comparison is >= on the left and > on the right, so a flat top gives one peak, at
        // its right end: in 90, 200, 200, 90 only the second 200 counts. The two outermost bins
        // are never peaks, having one neighbour each.
        if (line[i] > median + 60 && line[i] >= line[i - 1] && line[i] > line[i + 1]) {
            peaks.push_back(int(i));
        }
    }
    return peaks;
}

TEST(CoreRadioServerReceiverManager, DisplayLinesShowEachCarrierAtItsBin) {
    ServedRecording served;
    auto& manager = served.manager;
    uint64_t id = 0;
    ASSERT_TRUE(manager.AddReceiver(id, CoreRadioServerReceiverManager::AudioReceiver));
    constexpr uint32_t kWidth = 1024;
    manager.SetMainDisplayOutputWidth(id, kWidth);
    manager.SetMainDisplayBottomLevel(id, -120);
    manager.SetMainDisplayTopLevel(id, 0);
    std::mutex mutex;
    std::vector<uint8_t> last;
    uint64_t lines = 0;
    manager.GetReceiver(id)->SetInternalMainDisplayFftCallback([&](receiverid_t, std::vector<uint8_t>& line) {
        std::lock_guard<std::mutex> lock(mutex);
        last = line;
        ++lines;
    });
    manager.StartReceiver(id);
    served.controller.AcquireSource();

    struct View {
        int64_t offset;
        uint32_t zoom;
    };
    for (const View view : {View{0, 0}, View{400'000, 2}}) {
        // This offset is relative to the device's centre, unlike the absolute frequency that
        // SetReceiverTuneOffset takes.
        manager.SetMainDisplayCenterOffset(id, view.offset, view.zoom);
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Read after the view was changed, so the wait counts only lines that arrive later;
            // one computed for the old view may still be among the first.
            seen = lines;
        }
        // A few lines later the new view is in every line.
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return lines >= seen + 4;
            },
            kTimeout));
        std::vector<uint8_t> line;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Copied out so that the search for peaks does not hold up the callback.
            line = last;
        }
        ASSERT_EQ(line.size(), kWidth);
        const double span = kRate / CoreRadioServerReceiverManager::ZoomScale(view.zoom);
        const auto peaks = PeakBins(line);
        for (const auto& station : kStations) {
            // The view's centre falls on bin 512. At zoom 0 a carrier at +500 kHz would land on
            // 500,000 / 2,000,000 * 1024 + 512 = 768.
            const double bin = (station.offset - double(view.offset)) / span * kWidth + kWidth / 2.0;
            // A zoomed view does not cover the whole recording, so stations outside it are passed
            // over.
            if (bin < 0 || bin >= kWidth) {
                continue;
            }
            const bool found =
                std::any_of(peaks.begin(), peaks.end(), [&](int p) { return std::abs(p - bin) <= 1.0; });
            EXPECT_TRUE(found) << "carrier " << station.offset << " expected at bin " << bin << " zoom "
                               << view.zoom;
        }
    }
    // The source is still playing, and the display callback writes to locals that are destroyed
    // before served.
    manager.StopReceiver(id);
    manager.RemoveReceiver(id);
}

}  // namespace
