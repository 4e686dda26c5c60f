/*
 * Drives one CoreRadioIqReceiver through its public calls and checks what comes back, from
 * settings that are read straight out again to audio measured after a run. Samples go in through
 * OnIqReady and are handled on the receiver's own worker, so the helper classes guard what both
 * sides touch with a mutex, and the tests wait on block counts rather than on time. Results are
 * mostly read after Stop, when the worker adds nothing more. The last test puts a
 * CoreRadioFftWorker and its downconverter in front of the receiver and changes settings from a
 * second thread while signals play.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"
#include "interfaces/ICoreRadioReceiverHdrModeCallback.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"
#include "interfaces/ICoreRadioReceiverOverloadCallback.h"
#include "interfaces/ICoreRadioReceiverPlaybackStatsCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::AmplitudeToDb;
using veltrix::testing::SignalGenerator;
using Demodulator = ICoreRadioReceiver::Demodulator;

// ---- configuration and settings ------------------------------------------------------------------

TEST(ReceiverControlTest, ConfigureSetsRatesAndBlockLengthAndRefusesUnusableValues) {
    // Each stage halves the rate: 62500 with one stage gives a channel rate of 31250, while 60000
    // with none stays at 60000.
    struct Case {
        double inputRate;
        uint32_t bufferMs;
        uint32_t stages;
        uint32_t blockLength;
        double channelRate;
    };
    // The block length is rate times buffer time, raised to a multiple of 8 that is strictly
    // greater. For 250000 Hz and 50 ms, n = 12500 and the next multiple is 12504; for 125000 Hz
    // and 20 ms, n = 2500 gives 2504.
    const Case cases[] = {
        {62500.0, 50, 1, 3128, 31250.0},  // n = 3125: the next multiple of 8 above it
        {60000.0, 50, 0, 3008, 60000.0},  // n = 3000 exactly: n + 8
        {250000.0, 50, 0, 12504, 250000.0},
        {125000.0, 20, 1, 2504, 62500.0},
    };
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    EXPECT_EQ(receiver.GetDesiredExtraStageCount(), 1u);
    // One receiver takes the four cases in turn, so each Configure also has to replace what the
    // case before it left behind.
    for (const Case& c : cases) {
        receiver.Configure(2e6, c.inputRate, kAudioRate, c.bufferMs, c.stages, false);
        EXPECT_EQ(receiver.GetBlockLength(), c.blockLength) << c.inputRate;
        // The static function gets no stage count: a block is counted in samples at the input
        // rate, before the stages halve it. Other code can thus work out the length without a
        // receiver, as the playback test below does for its device block.
        EXPECT_EQ(CoreRadioIqReceiver::CalculateBlockLength(c.inputRate, c.bufferMs), c.blockLength);
        EXPECT_EQ(receiver.GetInputSampleRate(), c.channelRate);
        EXPECT_EQ(receiver.GetMaxDemodBandwidth(), c.channelRate);
        // The display bandwidth follows the first argument alone; neither the input rate nor the
        // stages reduce it.
        EXPECT_EQ(receiver.GetMaxDisplayBandwidth(), 2e6);
        EXPECT_EQ(receiver.GetOutputSampleRate(), kAudioRate);
    }

    // Refused: nothing changes.
    receiver.Configure(2e6, 62500.0, kAudioRate, 50, 1, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each call spoils a single thing and is otherwise plausible. In the last one, 100 Hz for 1 ms
    // is a tenth of a sample, which the rule above raises to a block of 8; four halvings would
    // leave half a sample.
    const std::vector<std::function<void()>> refused = {
        [&] { receiver.Configure(2e6, 0.0, kAudioRate, 50, 1, false); },
        [&] { receiver.Configure(2e6, nan, kAudioRate, 50, 1, false); },
        [&] { receiver.Configure(2e6, 62500.0, -1.0, 50, 1, false); },
        [&] { receiver.Configure(nan, 62500.0, kAudioRate, 50, 1, false); },
        [&] { receiver.Configure(2e6, 62500.0, kAudioRate, 50, 17, false); },
        [&] { receiver.Configure(2e6, 1e12, kAudioRate, 50, 1, false); },             // block too long
        [&] { receiver.Configure(2e6, 62500.0, kAudioRate, UINT32_MAX, 1, false); },  // block too long
        [&] { receiver.Configure(2e6, 100.0, kAudioRate, 1, 4, false); },  // nothing left after stages
    };
    for (const auto& configure : refused) {
        configure();
        EXPECT_EQ(receiver.GetBlockLength(), 3128u);
        EXPECT_EQ(receiver.GetInputSampleRate(), 31250.0);
        EXPECT_EQ(receiver.GetAudioSampleRate(), kAudioRate);
        // The accepted call passed true for blocking input and each refused one passes false. A
        // flag that is still true shows that a refusal leaves even the arguments that were fine
        // unapplied.
        EXPECT_TRUE(receiver.GetBlockingInput());
    }

    // Raw IQ reports the raw rate, or the channel rate while that is 0; bad rates are ignored.
    receiver.SetDemodulator(ICoreRadioReceiver::RawIq);
    EXPECT_EQ(receiver.GetOutputSampleRate(), 31250.0);
    receiver.SetRawResamplerRate(24000.0);
    EXPECT_EQ(receiver.GetOutputSampleRate(), 24000.0);
    receiver.SetRawResamplerRate(-1.0);
    receiver.SetRawResamplerRate(nan);
    // Both bad values leave the 24000 set before them in place; they do not fall back to 0, which
    // would bring the channel rate back.
    EXPECT_EQ(receiver.GetRawResamplerRate(), 24000.0);
    receiver.SetRawDecimation(4);
    EXPECT_EQ(receiver.GetRawDecimation(), 4u);
    // With a raw decimation of 4 the wanted bandwidth is still the raw rate itself, neither
    // divided nor multiplied by 4.
    EXPECT_EQ(receiver.GetDesiredInputBandwidth(true), 24000.0);
}

TEST(ReceiverControlTest, SelectionEdgesFollowModeBandwidthAndCwShift) {
    // Edges and centre are in hertz relative to the tuned frequency, so a negative value lies
    // below it.
    struct Case {
        Demodulator mode;
        uint32_t bandwidth;
        int cwShift;
        int32_t lower, upper, center;
    };
    // Usb and Lsb put the whole width on one side of zero, the other modes half on each side. Only
    // Cw adds the shift: 600 - 4000 = -3400 and 600 + 4000 = 4600, or -700 ± 250 for the narrow
    // case. The odd width 7001 is halved in whole numbers to 3500, so its edges are 7000 apart.
    const Case cases[] = {
        {ICoreRadioReceiver::Usb, 8000, 600, 0, 8000, 4000},
        {ICoreRadioReceiver::Lsb, 8000, 600, -8000, 0, -4000},
        {ICoreRadioReceiver::Am, 8000, 600, -4000, 4000, 0},
        {ICoreRadioReceiver::Cw, 8000, 600, -3400, 4600, 600},
        {ICoreRadioReceiver::Cw, 500, -700, -950, -450, -700},
        {ICoreRadioReceiver::Nfm, 12500, 600, -6250, 6250, 0},
        {ICoreRadioReceiver::Wfm, 200000, 600, -100000, 100000, 0},
        {ICoreRadioReceiver::Sam, 7001, 600, -3500, 3500, 0},
    };
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    // Read before any setter runs: a new receiver is an Am receiver 8000 Hz wide.
    const auto defaults = receiver.GetSelectionEdges();
    EXPECT_EQ(defaults.lower, -4000);
    EXPECT_EQ(defaults.upper, 4000);
    EXPECT_EQ(receiver.GetDemodulator(), ICoreRadioReceiver::Am);
    for (const Case& c : cases) {
        receiver.SetCwShiftFrequencyOffset(c.cwShift);
        receiver.SetDemodulator(c.mode);
        // The width comes after the mode, so the edges are checked for this width, whatever the
        // mode change itself does to it.
        receiver.SetBandwidth(c.bandwidth);
        const auto edges = receiver.GetSelectionEdges();
        EXPECT_EQ(edges.lower, c.lower) << c.mode << " " << c.bandwidth;
        EXPECT_EQ(edges.upper, c.upper) << c.mode << " " << c.bandwidth;
        EXPECT_EQ(edges.center, c.center) << c.mode << " " << c.bandwidth;
        EXPECT_EQ(receiver.GetDemodulator(), c.mode);
        EXPECT_EQ(receiver.GetCwShiftFrequencyOffset(), c.cwShift);
    }

    // Edges set one by one: width upper - lower, centre halfway.
    receiver.SetDemodulator(ICoreRadioReceiver::Am);
    receiver.SetBandwidth(8000);
    receiver.SetSelectionFilterLower(-3000);
    receiver.SetSelectionFilterUpper(5000);
    auto edges = receiver.GetSelectionEdges();
    EXPECT_EQ(edges.lower, -3000);
    EXPECT_EQ(edges.upper, 5000);
    EXPECT_EQ(edges.center, 1000);
    EXPECT_EQ(receiver.GetBandwidth(), 8000u);

    // Extreme values keep the edge arithmetic finite.
    receiver.SetBandwidth(UINT32_MAX);
    edges = receiver.GetSelectionEdges();
    EXPECT_LT(edges.lower, 0);
    EXPECT_GT(edges.upper, 0);
    receiver.SetDemodulator(ICoreRadioReceiver::Cw);
    // Half the width added to this shift is about 4.29e9, twice what an int32_t holds. A wrapped
    // upper edge would land below the lower one; equal edges are accepted, as both may end at the
    // limit.
    receiver.SetCwShiftFrequencyOffset(INT_MAX);
    edges = receiver.GetSelectionEdges();
    EXPECT_LE(edges.lower, edges.upper);
}

// ---- input FIFO --------------------------------------------------------------------------------------

// Raw IQ calls its function once per block, whatever it brings: a clean count of processed blocks.
// The gate holds the worker inside the call.
class GatedRawSink {
public:
    // The function captures this sink, and the tests declare the sink after the receiver, so it is
    // destroyed first. The receiver therefore has to be stopped before the scope ends.
    void Attach(CoreRadioIqReceiver& receiver) {
        receiver.SetInternalRawIqCallback([this](receiverid_t, complex_t* samples, uint32_t count) {
            std::unique_lock<std::mutex> lock(_mutex);
            // The call is counted and announced before the wait below. A test that closed the gate
            // can so learn that the worker has taken a block and is now held.
            ++_calls;
            _samples.insert(_samples.end(), samples, samples + count);
            _condition.notify_all();
            // Waiting gives the mutex up, which lets SetOpen, Calls and Samples get in while the
            // worker is held. With the gate open the condition is already true and the worker
            // passes straight through.
            _condition.wait(lock, [&] { return _open; });
        });
    }
    void SetOpen(bool open) {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = open;
        _condition.notify_all();
    }
    // Returns false if the count is not reached within kTimeout, so a stuck worker fails the test
    // instead of hanging it.
    bool WaitForCalls(uint64_t n) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _calls >= n; });
    }
    uint64_t Calls() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _calls;
    }
    // Hands out a copy made under the lock, because the worker may append to the vector, and move
    // its storage, at any time while it runs.
    std::vector<complex_t> Samples() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _samples;
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    uint64_t _calls = 0;
    bool _open = true;
    std::vector<complex_t> _samples;
};

TEST(ReceiverControlTest, InputFifoKeepsTwoOrSixBlocksAndDropsTheExcessWithoutBlockingInput) {
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
        AudioCapture capture;
        CoreRadioIqReceiver receiver(capture, 1, 1);
        GatedRawSink sink;
        sink.Attach(receiver);
        receiver.Configure(250000.0, 62500.0, kAudioRate, kBufferMs, 0, blocking);
        receiver.SetDemodulator(ICoreRadioReceiver::RawIq);
        const uint32_t block = receiver.GetBlockLength();
        // Ten blocks in one array let a single call offer more than either FIFO holds.
        std::vector<complex_t> samples(block * 10, complex_t{0.1f, 0.0f});

        // Not started: nothing is taken.
        receiver.OnIqReady(samples.data(), block);
        // Had the block offered above been kept, the call counts checked further down would come
        // out one too high.
        EXPECT_FALSE(receiver.IsStarted());
        ASSERT_TRUE(receiver.Start());
        EXPECT_TRUE(receiver.Start());  // a second start is harmless
        EXPECT_TRUE(receiver.IsStarted());
        EXPECT_EQ(receiver.GetInputBufferCount(), blocking ? 2u : 6u);
        // Empty input through either overload must not use up a buffer or count as a block. The
        // exact counts below would show it.
        receiver.OnIqReady(samples.data(), 0);
        CoreRadioBuffer<complex_t> empty{samples.data(), 0};
        receiver.OnIqReady(empty);

        if (!blocking) {
            // Hold the worker in its first block, then offer ten more: six fit, the rest is lost.
            sink.SetOpen(false);
            // The worker has to hold this block before the ten are offered. Only then is the FIFO
            // empty with all six buffers free; otherwise this block could still occupy one of them
            // and only five would fit.
            receiver.OnIqReady(samples.data(), block);
            ASSERT_TRUE(sink.WaitForCalls(1));
            receiver.OnIqReady(samples.data(), block * 10);
            sink.SetOpen(true);
            // One block held by the worker plus six waiting in the FIFO make 7; the other four of
            // the ten were dropped.
            ASSERT_TRUE(receiver.WaitForProcessedBlocks(7, kTimeout));
            receiver.OnIqReady(samples.data(), block);  // room again
            ASSERT_TRUE(receiver.WaitForProcessedBlocks(8, kTimeout));
            EXPECT_EQ(sink.Calls(), 8u);
        } else {
            // Every sample is kept; the producer waits for room.
            receiver.OnIqReady(samples.data(), block * 10);
            // The gate stays open in this branch. With a held worker no buffer would come free,
            // and the call above, with ten blocks for two buffers, would not return.
            ASSERT_TRUE(receiver.WaitForProcessedBlocks(10, kTimeout));
            EXPECT_EQ(sink.Calls(), 10u);
        }

        // Half a block before a stop is gone after the restart.
        const uint64_t before = receiver.GetProcessedBlockCount();
        receiver.OnIqReady(samples.data(), block / 2);
        EXPECT_TRUE(receiver.Stop());
        // Stopping a stopped receiver also reports success.
        EXPECT_TRUE(receiver.Stop());
        EXPECT_FALSE(receiver.IsStarted());
        receiver.OnIqReady(samples.data(), block);  // stopped: discarded
        ASSERT_TRUE(receiver.Start());
        // Input need not come in whole blocks: two halves fill one. The block length is a multiple
        // of 8, so block / 2 loses no sample.
        receiver.OnIqReady(samples.data(), block / 2);
        receiver.OnIqReady(samples.data(), block / 2);
        ASSERT_TRUE(receiver.WaitForProcessedBlocks(before + 1, kTimeout));
        EXPECT_TRUE(receiver.Stop());
        EXPECT_EQ(receiver.GetProcessedBlockCount(), before + 1);
    }
}

// ---- notches -----------------------------------------------------------------------------------------

TEST(ReceiverControlTest, NotchesTakeOutTheirBandFromTheChannel) {
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    GatedRawSink sink;
    sink.Attach(receiver);
    receiver.Configure(250000.0, 62500.0, kAudioRate, kBufferMs, 1, true);
    receiver.SetDemodulator(ICoreRadioReceiver::RawIq);

    // AddNotch writes the new id into its first argument, and the ids start at 1.
    uint32_t a = 0, b = 0, c = 0, d = 0;
    receiver.AddNotch(a, 200, 1000);
    receiver.AddNotch(b, 200, 5000);
    receiver.AddNotch(c, 200, -7000);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    receiver.RemoveNotch(b);
    receiver.AddNotch(d, 200, 0);
    EXPECT_EQ(d, 4u);  // ids are not handed out twice
    receiver.RemoveNotch(d);
    receiver.SetNotchOffset(c, -2000);  // moved onto the second carrier
    // Two notches are left when the receiver starts: a at 1000 Hz and c, now 300 wide, at -2000
    // Hz. They are set before Start, so the first block is already filtered.
    receiver.SetNotchBandwidth(c, 300);
    receiver.SetNotchOffset(99, 0);  // unknown ids are ignored
    receiver.RemoveNotch(99);

    // The generator runs at the input rate; the one stage then halves it, which is why the levels
    // below are measured at 31250.
    SignalGenerator gen(62500.0);
    gen.AddCarrier(1000.0, 0.1);
    gen.AddCarrier(-2000.0, 0.1);
    gen.AddCarrier(3000.0, 0.1);  // no notch here
    ASSERT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    feeder.FeedSeconds(1.5);
    EXPECT_TRUE(receiver.Stop());

    const std::vector<complex_t> raw = sink.Samples();
    // The first third, about half of the 1.5 seconds, is left out so that the start-up of the
    // filters does not blur the levels.
    const std::span<const complex_t> settled(raw.data() + raw.size() / 3, raw.size() - raw.size() / 3);
    // An amplitude of 0.1 is -20 dB, so a notched carrier has to end up below -60 dB.
    const double level = AmplitudeToDb(0.1);
    EXPECT_LT(veltrix::testing::ToneLevelDb(settled, 31250.0, 1000.0), level - 40.0);
    EXPECT_LT(veltrix::testing::ToneLevelDb(settled, 31250.0, -2000.0), level - 40.0);
    // The carrier without a notch is the control: it shows that the signal got through at its full
    // level and that the other two are missing because of their notches.
    EXPECT_NEAR(veltrix::testing::ToneLevelDb(settled, 31250.0, 3000.0), level, 0.5);
}

// ---- device reports ------------------------------------------------------------------------------------

class DeviceReports : public ICoreRadioReceiverGainCallback,
                      public ICoreRadioReceiverOverloadCallback,
                      public ICoreRadioReceiverHdrModeCallback,
                      public ICoreRadioReceiverPlaybackStatsCallback,
                      public ICoreRadioReceiverMainDisplayFftCallback {
public:
    // The interfaces all name their function Execute, and the parameter list decides which one an
    // override serves. std::to_string prints a float with six decimals, hence "1.500000" in the
    // expected log.
    void Execute(uint64_t id, float gain, uint32_t value) override {
        log.push_back("gain " + std::to_string(id) + " " + std::to_string(gain) + " " +
                      std::to_string(value));
    }
    void Execute(uint64_t id, bool flag) override {
        // Overload and HDR mode share this signature; the test tells them apart by order.
        log.push_back("flag " + std::to_string(id) + " " + std::to_string(flag));
    }
    void Execute(uint64_t id, uint32_t v1, uint32_t v2, bool flag) override {
        log.push_back("stats " + std::to_string(id) + " " + std::to_string(v1) + " " + std::to_string(v2) +
                      " " + std::to_string(flag));
    }
    // Writes the first and last byte of the row with nothing between them, so {1, 2, 3, 4} is
    // logged as "14". The width has to be at least 1, as bytes[width - 1] is read.
    void Execute(uint64_t id, void* line, uint32_t width) override {
        const auto* bytes = static_cast<const uint8_t*>(line);
        log.push_back("line " + std::to_string(id) + " " + std::to_string(width) + " " +
                      std::to_string(bytes[0]) + std::to_string(bytes[width - 1]));
    }
    // Has no lock: the test reads it straight after the device calls, and so relies on the
    // callbacks running inside those calls.
    std::vector<std::string> log;
};

TEST(ReceiverControlTest, DeviceReportsReachTheDirectorsWithTheReceiverId) {
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 42, 1);
    // Without directors the main display row goes to the internal function (as a copy) and nothing
    // else happens.
    std::vector<uint8_t> internalLine;
    receiver.SetInternalMainDisplayFftCallback([&](receiverid_t id, std::vector<uint8_t>& line) {
        internalLine = line;
        EXPECT_EQ(id, 42u);
    });
    std::vector<std::pair<float, uint32_t>> floors;
    receiver.SetContextId(9);
    receiver.SetInternalNoiseFloorCallback(
        [&](receiverid_t id, receivercontext_t context, float floor, uint32_t w) {
            EXPECT_EQ(id, 42u);
            EXPECT_EQ(context, 9u);
            floors.emplace_back(floor, w);
        });
    uint8_t line[4] = {1, 2, 3, 4};
    receiver.OnDeviceDisplayFftReady(line, 4);
    // A row of width 0 must not reach the internal function; it would replace the copy of the
    // first row with an empty one.
    receiver.OnDeviceDisplayFftReady(line, 0);
    receiver.OnDeviceGainReady(1.5f, 3);
    EXPECT_EQ(internalLine, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The floor reaches a receiver as soon as the device lists it, while its owner may still be
    // setting its callbacks: only a started receiver passes it on.
    receiver.OnDeviceDisplayFftNoiseFloorReady(-110.0f, 700);
    // The early floor is dropped, not kept for later: after the start the list holds one entry,
    // the -120, and not the -110 as well.
    EXPECT_TRUE(floors.empty());
    receiver.Configure(250000.0, 62500.0, 48000, 20, 1, true);
    ASSERT_TRUE(receiver.Start());
    receiver.OnDeviceDisplayFftNoiseFloorReady(-120.0f, 800);
    EXPECT_TRUE(receiver.Stop());
    // Read only after Stop, so the check holds whichever thread delivers the floor.
    ASSERT_EQ(floors.size(), 1u);
    EXPECT_EQ(floors[0].first, -120.0f);
    EXPECT_EQ(floors[0].second, 800u);

    DeviceReports reports;
    // The receiver gets plain pointers, so the object has to stay alive for as long as device
    // reports can arrive.
    receiver.SetGainCallback(&reports);
    receiver.SetOverloadCallback(&reports);
    receiver.SetHdrModeCallback(&reports);
    receiver.SetPlaybackStatsCallback(&reports);
    receiver.SetMainDisplayFftCallback(&reports);
    internalLine.clear();
    receiver.OnDeviceGainReady(1.5f, 3);
    receiver.OnDeviceOverloadReady(true);
    receiver.OnDeviceHdrModeReady(false);
    receiver.OnDevicePlaybackStatsReady(10, 20, true);
    receiver.OnDeviceDisplayFftReady(line, 4);
    const std::vector<std::string> expected = {"gain 42 1.500000 3", "flag 42 1", "flag 42 0",
                                               "stats 42 10 20 1", "line 42 4 14"};
    EXPECT_EQ(reports.log, expected);
    EXPECT_TRUE(internalLine.empty());  // the director took the row

    // The gain correction is kept for the chain (auxiliary display holds it).
    receiver.OnDeviceGainCorrectionReady(-6.5f);
}

// ---- changes while running ----------------------------------------------------------------------------

// The device's half for the running test: counts the channel blocks handed to the receiver and
// lets a control thread wait for them.
class CountingChannel final : public ICoreRadioFftDownconvertListener {
public:
    explicit CountingChannel(CoreRadioIqReceiver& receiver) : _receiver(receiver) {}
    void OnDownconvertedIqReady(uint64_t, CoreRadioBuffer<complex_t>& samples) override {
        // The block is passed on before the mutex is taken. With blocking input this call can wait
        // for room, and the control thread must still be able to read the count meanwhile.
        _receiver.OnIqReady(samples);
        std::lock_guard<std::mutex> lock(_mutex);
        // Counts blocks passed to the receiver, not blocks it kept. The count therefore goes on
        // while the receiver is stopped and discards its input, and the control thread can reach
        // the change that starts it again.
        ++_handed;
        _condition.notify_all();
    }
    // The interface has this second form as well; the test takes its blocks from the form above.
    void OnDownconvertedIqReady(uint64_t, CoreRadioSharedBuffer<complex_t>&) override {}
    bool WaitHanded(uint64_t n) {
        std::unique_lock<std::mutex> lock(_mutex);
        return _condition.wait_for(lock, kTimeout, [&] { return _handed >= n; });
    }
    uint64_t Handed() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _handed;
    }

private:
    CoreRadioIqReceiver& _receiver;
    std::mutex _mutex;
    std::condition_variable _condition;
    uint64_t _handed = 0;
};

TEST(ReceiverControlTest, ChangesFromAnotherThreadDuringPlaybackNeverBreakTheAudio) {
    const double fs = 250000.0;
    SignalGenerator gen(fs);
    gen.AddAm(20000.0, 0.2, 1000.0, 0.6);
    gen.AddNfm(-30000.0, 0.2, 800.0, 3000.0);
    veltrix::testing::AddWfmStereo(gen, 60000.0, 0.2, 1000.0, 2000.0);
    gen.AddUsb(0.0, 0.1, 1500.0);
    gen.AddCarrier(5000.0, 0.3);
    gen.AddNoise(-60.0);

    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    receiver.SetAudioCallback(&capture);
    // The raw function runs on the receiver's side while the test thread owns these counters, so
    // they are atomic.
    std::atomic<uint64_t> rawNonFinite{0};
    std::atomic<uint64_t> rawSamples{0};
    receiver.SetInternalRawIqCallback([&](receiverid_t, complex_t* samples, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            if (!std::isfinite(samples[i].re) || !std::isfinite(samples[i].im)) {
                rawNonFinite.fetch_add(1);
            }
        }
        rawSamples.fetch_add(count);
    });
    CountingChannel channel(receiver);

    CoreRadioFftWorker worker;
    const uint32_t deviceBlock = CoreRadioIqReceiver::CalculateBlockLength(fs, kBufferMs);
    ASSERT_TRUE(worker.Configure(fs, 2, deviceBlock));
    ICoreRadioFftDownconvert* converter = worker.CreateDownconvert(channel, 1);
    ASSERT_TRUE(
        worker.ConfigureDownconvert(converter, fs, worker.GetFftSize(), worker.GetFilterLength(), kBufferMs));
    ASSERT_TRUE(worker.SetDownconvertDecimation(converter, 2));
    worker.SetFftReadyCallback(
        [&](CoreRadioSharedBuffer<complex_t>* block) { converter->OnFftReady(block); });
    // The rate is read back from the converter after its decimation is set, because the decimation
    // decides it.
    receiver.Configure(fs, converter->GetOutputSampleRate(), kAudioRate, kBufferMs, 1, true);
    // Started from the consumer back to the source: a receiver that is not started would throw
    // away the first blocks.
    ASSERT_TRUE(receiver.Start());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(converter->Start());

    // What a user (and the device) may do at any moment, in an order that crosses every mode.
    const auto tune = [&](int32_t hz) {
        // The converter shifts the channel and the receiver is told the same offset. The two calls
        // are separate, so a block may pass between them.
        worker.SetDownconvertFrequencyOffset(converter, hz);
        receiver.SetTuneOffset(hz);
    };
    const auto reconfigure = [&](uint32_t exponent, uint32_t stages) {
        // The converter changes first, since its new output rate goes into Configure. Until that
        // call, blocks of the new length can meet the receiver's old setup, which is one of the
        // things this test puts it through.
        worker.SetDownconvertDecimation(converter, exponent);
        receiver.Configure(fs, converter->GetOutputSampleRate(), kAudioRate, kBufferMs, stages, true);
    };
    // Filled by the AddNotch entry and used by later ones. The entries run one after another on
    // the control thread, so it needs no lock.
    uint32_t notch = 0;
    // The order matters: AddNotch comes before the entries that use its id, Stop directly before
    // Start, and the two selection edges are set so that they cross at 5000 and -5000.
    const std::vector<std::function<void()>> changes = {
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Nfm); },
        [&] { tune(-30000); },
        [&] { receiver.SetBandwidth(12500); },
        [&] { receiver.SetSquelchEnable(true); },
        [&] { receiver.SetSquelchThreshold(std::numeric_limits<float>::quiet_NaN()); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Wfm); },
        [&] { tune(60000); },
        [&] { receiver.SetMpxFftEnabled(true); },
        [&] { receiver.SetRdsDecoderEnable(true); },
        [&] { receiver.SetBandwidth(200000); },
        [&] { receiver.SetWfmStereoEnabled(false); },
        [&] { receiver.SetWfmLowCutFrequency(20000); },
        [&] { receiver.SetWfmHighCutFrequency(0); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Usb); },
        [&] { tune(0); },
        [&] { receiver.SetBandwidth(0); },
        [&] { receiver.AddNotch(notch, 100, 1500); },
        [&] { receiver.SetNotchOffset(notch, 1400); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Lsb); },
        [&] { receiver.SetBandwidth(UINT32_MAX); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Cw); },
        [&] { receiver.SetCwShiftFrequencyOffset(INT_MAX); },
        [&] { receiver.SetCwShiftFrequencyOffset(-800); },
        [&] { receiver.SetBandwidth(1); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::RawIq); },
        [&] { receiver.SetRawResamplerRate(48000.0); },
        [&] { tune(125000); },
        [&] { receiver.SetRawResamplerRate(1e9); },  // beyond what the resampler does: no output
        [&] { receiver.SetRawResamplerRate(0.0); },
        [&] { receiver.SetDemodulator(static_cast<Demodulator>(0)); },
        [&] { receiver.SetDemodulator(static_cast<Demodulator>(9)); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Sam); },
        [&] { tune(20000); },
        [&] { receiver.SetSamReportOffsetEnable(true); },
        [&] { receiver.SetAuxDisplayFftEnabled(true); },
        [&] { receiver.SetAuxDisplayPreFilterEnable(true); },
        [&] { receiver.SetAudioFftEnabled(true); },
        [&] { receiver.SetNoiseReductionEnable(true); },
        [&] { receiver.SetNarrowbandNoiseBlankerEnable(true); },
        [&] { receiver.SetNarrowbandNoiseBlankerThreshold(0); },
        [&] { receiver.SetAgcAttack(0.0f); },
        [&] { receiver.SetAgcRelease(0.0f); },
        [&] { receiver.SetAgcMaxGain(1000.0f); },
        [&] { receiver.SetAgcRefLevel(0); },
        [&] { receiver.SetAgcHold(1e9f); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Am); },
        [&] { receiver.SetSelectionFilterLower(5000); },
        [&] { receiver.SetSelectionFilterUpper(-5000); },
        [&] { receiver.SetAmLowCutFrequency(100000); },
        [&] { reconfigure(1, 1); },  // a wider channel: longer blocks than the input buffers
        [&] { receiver.SetBandwidth(8000); },
        [&] { receiver.SetDemodulator(ICoreRadioReceiver::Wfm); },
        [&] { reconfigure(2, 0); },
        [&] { receiver.Stop(); },
        [&] { receiver.Start(); },
        [&] { receiver.RemoveNotch(notch); },
        [&] { receiver.SetPowerMeasurementMode(ICoreRadioReceiver::PowerMeasurementPeak); },
        [&] { reconfigure(2, 1); },
    };

    // The control thread applies one change every two channel blocks while the source plays.
    std::atomic<bool> done{false};
    std::thread control([&] {
        uint64_t target = channel.Handed();
        for (const auto& change : changes) {
            // Steps from the last target, not from the present count. Starting at 3 blocks, the
            // changes come due at 5, 7, 9 and so on, and a late control thread catches up without
            // waiting.
            target += 2;
            if (!channel.WaitHanded(target)) {
                // Recorded without leaving the thread function: the settings below are still
                // restored and done is still set, which ends the feeding loop.
                ADD_FAILURE() << "the channel stopped";
                break;
            }
            change();
        }
        // Back to a plain AM receiver for the last stretch.
        receiver.SetDemodulator(ICoreRadioReceiver::Am);
        receiver.SetBandwidth(8000);
        // The list left the low cut at 100000 Hz, far above the 1000 Hz tone that is looked for at
        // the end, and the AGC with extreme values. What could still hide that tone is put back
        // here.
        receiver.SetAmLowCutFrequency(50);
        receiver.SetAgcAttack(5.0f);
        receiver.SetAgcRelease(2000.0f);
        receiver.SetAgcHold(0.0f);
        receiver.SetAgcMaxGain(8.5f);
        receiver.SetAgcRefLevel(60);
        receiver.SetSquelchEnable(false);
        receiver.SetNarrowbandNoiseBlankerEnable(false);
        receiver.SetNoiseReductionEnable(false);
        tune(20000);
        // Set last, so the source keeps playing until the settings are back in place.
        done.store(true);
    });

    std::vector<complex_t> piece(deviceBlock);
    const auto deadline = std::chrono::steady_clock::now() + 4 * kTimeout;
    // The source has to keep running here, because the control thread waits for channel blocks.
    // The deadline ends the loop if that thread gets stuck.
    while (!done.load() && std::chrono::steady_clock::now() < deadline) {
        gen.Generate(piece.data(), piece.size());
        worker.OnIqReady(piece.data(), static_cast<uint32_t>(piece.size()), true);
    }
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program.
    control.join();
    ASSERT_TRUE(done.load());

    // After the storm the receiver still plays the AM station.
    const size_t framesBefore = capture.Frames();
    const uint64_t handed = channel.Handed();
    while (channel.Handed() < handed + 30) {
        gen.Generate(piece.data(), piece.size());
        worker.OnIqReady(piece.data(), static_cast<uint32_t>(piece.size()), true);
    }
    // Stopped from the source towards the consumer, so a block still on its way finds a running
    // receiver. The converter is destroyed only after the worker has stopped, as the worker's FFT
    // callback uses it.
    EXPECT_TRUE(converter->Stop());
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(receiver.Stop());
    worker.DestroyDownconvert(converter);

    EXPECT_EQ(capture.NonFinite(), 0u);
    EXPECT_EQ(rawNonFinite.load(), 0u);
    // Without this check the count of bad raw samples would also be zero if raw IQ had delivered
    // nothing.
    EXPECT_GT(rawSamples.load(), 0u);
    const std::vector<float> left = capture.Channel(0);
    // More than 24000 new frames, half a second at 48 kHz, guarantee that the tail measured below
    // was recorded after the last change.
    ASSERT_GT(left.size(), framesBefore + 24000);
    const std::span<const float> tail(left.data() + left.size() - 24000, 24000);
    // 1000 Hz is the tone of the AM station at 20000 Hz; the narrow FM station would give 800 Hz
    // and the sideband signal 1500 Hz.
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(tail, kAudioRate, 100.0, 5000.0), 1000.0, 1.0);
}

}  // namespace
