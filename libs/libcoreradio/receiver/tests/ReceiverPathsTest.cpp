/*
 * Runs a complete receiver on synthetic IQ and checks what comes out of its raw IQ, WFM stereo,
 * RDS and power measurement paths. Each test sets up the receiver, starts it, and only then builds
 * the feeder, which takes its block size from the receiver. The feeder pushes whole blocks and
 * waits until they are processed, so results can be compared as soon as a feed returns. Collectors
 * fill under a mutex because the receiver delivers while the test thread may be reading. Expected
 * amounts come from the blocks really fed, since a feed rounds the requested time up to whole
 * blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "dsp/CoreRadioIqMeasureSignal.h"
#include "interfaces/ICoreRadioReceiverPowerMeasurementCallback.h"
#include "interfaces/ICoreRadioReceiverRdsConstellationCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WfmStereoGenerator.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::AmplitudeToDb;
using veltrix::testing::SignalGenerator;

// ---- raw IQ ----------------------------------------------------------------------------------------

TEST(ReceiverPathsTest, RawIqComesDecimatedAndResampledAtTheRequestedRate) {
    struct Case {
        double rawRate;  // 0: the channel rate, unchanged
        // Has to stay inside plus or minus half the output rate, or the tone would alias: at 10000
        // Hz the limit is 5000 Hz, so that case uses 2000 Hz. The negative carrier shows that the
        // sign of the frequency survives.
        double carrierHz;
    };
    const Case cases[] = {{0.0, 3000.0}, {24000.0, -5000.0}, {48000.0, 7000.0}, {10000.0, 2000.0}};
    const double inputRate = 62500.0;
    const double channelRate = 31250.0;
    const double amplitude = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw rate " << c.rawRate);
        AudioCapture capture;
        CoreRadioIqReceiver receiver(capture, 3, 1);
        // The callback below refers to these locals, which are destroyed before the receiver
        // declared above them. Feeding and Stop therefore have to be over before the loop body
        // ends.
        std::mutex mutex;
        std::vector<complex_t> raw;
        std::vector<uint32_t> counts;
        receiver.SetInternalRawIqCallback([&](receiverid_t id, complex_t* samples, uint32_t count) {
            EXPECT_EQ(id, 3u);
            std::lock_guard<std::mutex> lock(mutex);
            // The samples are copied within the call, so the test does not depend on how long the
            // receiver keeps its buffer.
            raw.insert(raw.end(), samples, samples + count);
            counts.push_back(count);
        });
        receiver.Configure(250000.0, inputRate, kAudioRate, kBufferMs, 1, true);
        receiver.SetDemodulator(ICoreRadioReceiver::RawIq);
        receiver.SetRawResamplerRate(c.rawRate);
        // Zero selects no resampling, so the expected output rate is then the channel rate of
        // 31250 Hz, half the input rate after one halving stage.
        const double outRate = c.rawRate == 0.0 ? channelRate : c.rawRate;
        EXPECT_EQ(receiver.GetOutputSampleRate(), outRate);

        SignalGenerator gen(inputRate);
        gen.AddCarrier(c.carrierHz, amplitude);
        ASSERT_TRUE(receiver.Start());
        ChannelFeeder feeder(receiver, gen);
        feeder.FeedSeconds(2.0);
        EXPECT_TRUE(receiver.Stop());
        EXPECT_EQ(capture.Frames(), 0u);  // no audio in raw mode

        std::lock_guard<std::mutex> lock(mutex);
        // Signal time really fed, which can exceed the requested 2 s by part of a block. Using 2.0
        // here would make the sample count limits wrong.
        const double seconds = static_cast<double>(feeder.BlocksFed() * feeder.BlockLength()) / inputRate;
        ASSERT_EQ(counts.size(), feeder.BlocksFed());  // one call per block, also when it brings nothing
        if (c.rawRate == 0.0) {
            // The channel block itself: half a block per block after the receiver's stage.
            EXPECT_EQ(raw.size(), feeder.BlocksFed() * feeder.BlockLength() / 2);
        } else {
            // The resampler holds back its delay (longer the lower the output rate), never more.
            EXPECT_LE(static_cast<double>(raw.size()), seconds * outRate + 1.0);
            // The allowance of 0.15 s scales with the output rate: at 10000 Hz up to 1500 samples
            // may still be held back, at 48000 Hz up to 7200.
            EXPECT_GE(static_cast<double>(raw.size()), (seconds - 0.15) * outRate);
        }
        // Drops the first quarter, where the filters are still filling. The span points into raw,
        // which must not grow while it is in use; the lock above is held until the end of the
        // case.
        const std::span<const complex_t> settled(raw.data() + raw.size() / 4, raw.size() - raw.size() / 4);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, outRate), c.carrierHz, 0.1);
        // A tolerance of 0.1 dB is about 1 percent in amplitude, so decimation and resampling
        // together have to keep unity gain.
        EXPECT_NEAR(veltrix::testing::ToneLevelDb(settled, outRate, c.carrierHz), AmplitudeToDb(amplitude),
                    0.1);
        // Swapped, unbalanced or lost I/Q parts would show up as a mirror tone at the opposite
        // frequency. It has to be 80 dB down, a factor of 10000 in amplitude.
        EXPECT_LT(veltrix::testing::ToneLevelDb(settled, outRate, -c.carrierHz),
                  AmplitudeToDb(amplitude) - 80.0);
    }
}

// ---- WFM stereo --------------------------------------------------------------------------------------

TEST(ReceiverPathsTest, WfmStereoSeparatesChannelsAndReportsStereoOnceEachWay) {
    const double rate = 250000.0;
    AudioCapture capture;
    StereoReports stereo;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    receiver.SetAudioCallback(&capture);
    receiver.SetWfmStereoCallback(&stereo);
    receiver.SetDemodulator(ICoreRadioReceiver::Wfm);
    receiver.SetBandwidth(200000);
    receiver.Configure(rate, rate, kAudioRate, kBufferMs, 0, true);
    // With true the getter gives the bandwidth set above, with false the full 250000 Hz of the
    // input rate. The two values differ on purpose, so a mix-up is noticed.
    EXPECT_EQ(receiver.GetDesiredInputBandwidth(true), 200000.0);
    EXPECT_EQ(receiver.GetDesiredInputBandwidth(false), 250000.0);

    SignalGenerator gen(rate);
    veltrix::testing::AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    ASSERT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    feeder.FeedSeconds(2.0);
    const double seconds = static_cast<double>(feeder.BlocksFed() * feeder.BlockLength()) / rate;
    // Exactly one entry after 2 s: the flag is reported when it changes, not with each block.
    EXPECT_EQ(stereo.Reports(), std::vector<bool>{true});
    // One audio block of slack, 2400 frames, covers what the chain still holds; for 2 s the target
    // is 96000 frames.
    EXPECT_NEAR(static_cast<double>(capture.Frames()), seconds * kAudioRate, kAudioBlockFrames);

    const std::vector<float> left = capture.Channel(0);
    const std::vector<float> right = capture.Channel(1);
    // The first second is left out because stereo detection and the filters settle in it. The
    // spans refer to left and right, which must stay alive and unchanged.
    const auto l = veltrix::testing::SkipSeconds(left, kAudioRate, 1.0);
    const auto r = veltrix::testing::SkipSeconds(right, kAudioRate, 1.0);
    const double l1 = veltrix::testing::ToneLevelDb(l, kAudioRate, 1000.0);
    const double l3 = veltrix::testing::ToneLevelDb(l, kAudioRate, 3000.0);
    const double r1 = veltrix::testing::ToneLevelDb(r, kAudioRate, 1000.0);
    const double r3 = veltrix::testing::ToneLevelDb(r, kAudioRate, 3000.0);
    // Both tones are compared inside one output channel, so overall audio gain cancels out. 20 dB
    // means the other side's tone is at most a tenth in amplitude.
    EXPECT_GT(l1 - l3, 20.0);
    EXPECT_GT(r3 - r1, 20.0);
    EXPECT_EQ(capture.NonFinite(), 0u);

    // Leaving WFM reports mono once.
    receiver.SetDemodulator(ICoreRadioReceiver::Am);
    // The demodulator is changed while the receiver runs; these blocks give the worker something
    // to process in the new mode, so that the mono report can come before Stop.
    feeder.FeedBlocks(3);
    EXPECT_TRUE(receiver.Stop());
    EXPECT_EQ(stereo.Reports(), (std::vector<bool>{true, false}));
}

namespace monostretch {

// A tone whose frequency can be changed between blocks; the phase runs on without a jump.
class SwitchableTone : public veltrix::testing::ModulatingSignal {
public:
    SwitchableTone(double sampleRate, double frequencyHz) : _rate(sampleRate), _hz(frequencyHz) {}
    void Fill(double* out, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            out[i] = 0.5 * std::cos(2.0 * M_PI * _cycles);
            // Phase advances in cycles: 1000 Hz at 250000 Hz adds 0.004 per sample. After a change
            // to 2000 Hz the next step is 0.008 from the same phase, hence no jump.
            _cycles += _hz / _rate;
            // Keeps the phase in 0 to 1, so precision does not fade on long runs; floor also wraps
            // a negative frequency correctly.
            _cycles -= std::floor(_cycles);
        }
    }
    void Reset() override { _cycles = 0.0; }
    // Takes no lock, so call it only between feeds, from the thread that feeds: the generator
    // fills its blocks inside FeedBlocks.
    void SetFrequency(double hz) { _hz = hz; }

private:
    double _rate;
    double _hz;
    double _cycles = 0.0;
};

// Each stereo flag with the number of audio frames delivered when it came.
class StereoReportFrames : public ICoreRadioReceiverWfmStereoCallback {
public:
    explicit StereoReportFrames(AudioCapture& capture) : _capture(capture) {}
    void Execute(uint64_t, bool stereo) override {
        std::lock_guard<std::mutex> lock(_mutex);
        // Frames() takes the capture's own lock while this one is held. The order is always this
        // way round, as the capture never calls into this class, so the two cannot deadlock.
        _reports.emplace_back(stereo, _capture.Frames());
    }
    std::vector<std::pair<bool, size_t>> Reports() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _reports;
    }

private:
    // Not owned; the capture has to outlive this object and is therefore declared before it in the
    // test.
    AudioCapture& _capture;
    std::mutex _mutex;
    std::vector<std::pair<bool, size_t>> _reports;
};

}  // namespace monostretch

TEST(ReceiverPathsTest, WfmRightChannelCarriesNoAudioFromBeforeAMonoStretch) {
    // Stereo (1 kHz left, 3 kHz right); the pilot goes away with 2 kHz on both sides, and the
    // receiver turns to mono while its stereo decoder still hears that 2 kHz; the mono stretch
    // goes on with 4 kHz; stereo again with 5 kHz on the right. Once stereo is back the right
    // channel must not replay the stereo side of before the mono stretch (the 2 kHz).
    const double rate = 250000.0;
    AudioCapture capture;
    monostretch::StereoReportFrames reports(capture);
    CoreRadioIqReceiver receiver(capture, 1, 1);
    receiver.SetAudioCallback(&capture);
    receiver.SetWfmStereoCallback(&reports);
    receiver.SetDemodulator(ICoreRadioReceiver::Wfm);
    receiver.SetBandwidth(200000);
    receiver.Configure(rate, rate, kAudioRate, kBufferMs, 0, true);

    SignalGenerator gen(rate);
    auto leftTone = std::make_unique<monostretch::SwitchableTone>(rate, 1000.0);
    auto rightTone = std::make_unique<monostretch::SwitchableTone>(rate, 3000.0);
    // References are taken before the pointers are moved away. The tones themselves stay where
    // they are, now owned on the generator's side, and can still be retuned between feeds.
    monostretch::SwitchableTone& left = *leftTone;
    monostretch::SwitchableTone& right = *rightTone;
    auto& station = veltrix::testing::AddWfmStereo(gen, 0.0, 0.5, std::move(leftTone), std::move(rightTone));
    gen.AddNoise(-60.0);
    ASSERT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    feeder.FeedSeconds(1.0);
    const std::vector<float> before = capture.Channel(1);
    // Level of the right tone in settled stereo, taken from the second half of the first second.
    // It is the yardstick for both the stale and the fresh level at the end.
    const double oldLevel = veltrix::testing::ToneLevelDb(
        veltrix::testing::SkipSeconds(before, kAudioRate, 0.5), kAudioRate, 3000.0);

    station.Multiplex().SetPilot(false);
    station.Multiplex().SetStereo(false);
    left.SetFrequency(2000.0);
    right.SetFrequency(2000.0);
    feeder.FeedSeconds(0.5);
    // The change to mono must have happened within this half second, while 2 kHz was on air. If it
    // came later, the stereo decoder would hear the 4 kHz as well and the test would look for the
    // wrong leftover.
    ASSERT_EQ(reports.Reports().size(), 2u);
    left.SetFrequency(4000.0);
    right.SetFrequency(4000.0);
    feeder.FeedSeconds(0.5);

    station.Multiplex().SetPilot(true);
    station.Multiplex().SetStereo(true);
    left.SetFrequency(1000.0);
    right.SetFrequency(5000.0);
    // Long enough for the pilot to be found again and for the last half second to be settled
    // stereo.
    feeder.FeedSeconds(3.0);
    EXPECT_TRUE(receiver.Stop());

    const auto flags = reports.Reports();
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_TRUE(flags[0].first);
    EXPECT_FALSE(flags[1].first);
    ASSERT_TRUE(flags[2].first);
    // The report follows the block that brought stereo back: its audio is where the check starts.
    const auto blocks = capture.Blocks();
    // Starts at the end of the block and is moved to its beginning once the matching block is
    // found: a report at frame 120000 after a block of 2400 gives 117600. Without a match it stays
    // put and the ASSERT_LT below fails.
    size_t start = flags[2].second;
    for (const auto& b : blocks) {
        if (b.firstFrame + b.frames == flags[2].second) {
            start = b.firstFrame;
        }
    }
    ASSERT_LT(start, flags[2].second);
    const std::vector<float> r = capture.Channel(1);
    // The measuring window tapers to nothing at its ends: centred on the return, its middle weighs
    // the first 20 ms of stereo (and the mono audio just before, which holds no 2 kHz either).
    const size_t half = static_cast<size_t>(0.020 * kAudioRate);
    // The indices are unsigned, so start - half would wrap around if less than 20 ms (960 frames)
    // came before the return; the next check guards the other end of the window.
    ASSERT_GE(start, half);
    ASSERT_GE(r.size(), start + half);
    const std::span<const float> around(r.data() + start - half, 2 * half);
    const double stale = veltrix::testing::ToneLevelDb(around, kAudioRate, 2000.0);
    // The left channel's converter only ever heard the audio of its moment: what 2 kHz it shows
    // there is the decoder's own settling, the most the right channel may show too.
    const std::vector<float> l = capture.Channel(0);
    const double settling = veltrix::testing::ToneLevelDb(
        std::span<const float>(l.data() + start - half, 2 * half), kAudioRate, 2000.0);
    // Skipping all but 0.5 s leaves the last half second, whatever the total length is.
    const double fresh = veltrix::testing::ToneLevelDb(
        veltrix::testing::SkipSeconds(r, kAudioRate, static_cast<double>(r.size()) / kAudioRate - 0.5),
        kAudioRate, 5000.0);
    std::printf(
        "right channel: 3 kHz before the mono stretch %.1f dB, 2 kHz around the return of stereo "
        "%.1f dB (left %.1f dB), 5 kHz settled %.1f dB\n",
        oldLevel, stale, settling, fresh);
    // The left channel serves as the control: the right may exceed it by 3 dB at most, so the
    // decoder's own settling is not taken for stale audio.
    EXPECT_LT(stale, settling + 3.0);
    EXPECT_LT(stale, oldLevel - 25.0);
    // Shows that the right channel is back at full level. Without it a silent right channel would
    // pass the two checks above.
    EXPECT_NEAR(fresh, oldLevel, 1.0);
    EXPECT_EQ(capture.NonFinite(), 0u);
}

// ---- RDS reports -------------------------------------------------------------------------------

class ConstellationReports : public ICoreRadioReceiverRdsConstellationCallback {
public:
    void Execute(uint64_t receiverId, void* points, uint32_t count) override {
        std::lock_guard<std::mutex> lock(_mutex);
        EXPECT_EQ(receiverId, 5u);
        counts.push_back(count);
        const auto* p = static_cast<const float*>(points);
        // The count is in floats, not points, so each coordinate is checked on its own.
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_TRUE(std::isfinite(p[i]));
        }
    }
    std::vector<uint32_t> Counts() {
        std::lock_guard<std::mutex> lock(_mutex);
        return counts;
    }

private:
    std::mutex _mutex;
    std::vector<uint32_t> counts;
};

TEST(ReceiverPathsTest, RdsResultsTravelFromTheWfmProcessorToTheReceiversReports) {
    const double rate = 250000.0;
    AudioCapture capture;
    ConstellationReports constellation;
    CoreRadioIqReceiver receiver(capture, 5, 1);
    receiver.SetRdsConstellationCallback(&constellation);
    // No RDS director: updates go to the internal function, with the context id.
    receiver.SetContextId(77);
    // Guards updates, which the receiver appends to while seenPi reads it between feeds.
    std::mutex mutex;
    std::vector<CoreRadioRdsGroupDecoderUpdate> updates;
    receiver.SetInternalRdsUpdateCallback(
        [&](receiverid_t id, receivercontext_t context, const CoreRadioRdsGroupDecoderUpdate& update) {
            EXPECT_EQ(id, 5u);
            EXPECT_EQ(context, 77u);
            std::lock_guard<std::mutex> lock(mutex);
            updates.push_back(update);
        });
    receiver.SetDemodulator(ICoreRadioReceiver::Wfm);
    receiver.SetBandwidth(200000);
    receiver.SetRdsDecoderEnable(true);
    receiver.Configure(rate, rate, kAudioRate, kBufferMs, 0, true);

    SignalGenerator gen(rate);
    veltrix::testing::RdsEncoder rds;
    rds.ConfigureMpx(rate, 0.0, 0.04);
    auto& station = veltrix::testing::AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    // The encoder is captured by reference and adds its signal each time the generator makes a
    // block, so rds has to live as long as anything is fed.
    station.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
    ASSERT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    const auto seenPi = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& u : updates) {
            // The type is checked first, so that a PI value carried along in another kind of
            // update does not count. The expected code comes from the encoder itself.
            if (u._updateType == CoreRadioRdsGroupDecoder::RdsUpdateType::PiCode &&
                u._piCode == rds.Station().pi) {
                return true;
            }
        }
        return false;
    };
    // Groups come at about 11 per second; give the decoder up to 8 s of signal to report the PI
    // and to fill a first block of constellation points (the PI can come sooner).
    for (int i = 0; i < 16 && (!seenPi() || constellation.Counts().empty()); ++i) {
        // Half a second at a time, at most 16 times, which makes 8 s; the loop stops early once
        // both the PI and a constellation report are in. Running out of time is caught by the
        // expectations after Stop.
        feeder.FeedSeconds(0.5);
    }
    EXPECT_TRUE(receiver.Stop());
    EXPECT_TRUE(seenPi());
    // Constellation points arrive in reports of 400 points (800 floats).
    const auto counts = constellation.Counts();
    EXPECT_FALSE(counts.empty());
    for (const uint32_t c : counts) {
        // Each point is a pair of floats, so 400 points give 800; a partly filled report would
        // fail here.
        EXPECT_EQ(c, 800u);
    }
}

// ---- power measurement --------------------------------------------------------------------------------

class PowerReports : public ICoreRadioReceiverPowerMeasurementCallback {
public:
    struct Report {
        float level, dbm, snr;
    };
    void Execute(uint64_t, float level, float dbm, float snr) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _reports.push_back({level, dbm, snr});
    }
    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _reports;
    }

private:
    std::mutex _mutex;
    std::vector<Report> _reports;
};

// The number of reports is predicted by replaying the sample counter over the blocks fed, and
// their values by measuring an ideal carrier at the channel rate with the same measuring
// functions.
TEST(ReceiverPathsTest, PowerMeasurementReportsLevelAndSignalToNoiseEveryHalfSecond) {
    struct Case {
        ICoreRadioReceiver::PowerMeasurementMode mode;
        float correction;
    };
    const Case cases[] = {{ICoreRadioReceiver::PowerMeasurementRms, 0.0f},
                          {ICoreRadioReceiver::PowerMeasurementRms, 10.0f},
                          {ICoreRadioReceiver::PowerMeasurementPeak, 0.0f},
                          {ICoreRadioReceiver::PowerMeasurementOff, 0.0f}};
    const double inputRate = 62500.0;
    const double amplitude = 0.01;
    const double displayBandwidth = 250000.0;
    const float floor = -100.0f;
    const uint32_t width = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " correction " << c.correction);
        AudioCapture capture;
        PowerReports power;
        CoreRadioIqReceiver receiver(capture, 1, 1);
        receiver.SetPowerMeasurementCallback(&power);
        receiver.Configure(displayBandwidth, inputRate, kAudioRate, kBufferMs, 1, true);
        receiver.SetPowerMeasurementMode(c.mode);
        EXPECT_EQ(receiver.GetPowerMeasurementMode(), c.mode);
        receiver.OnDeviceGainCorrectionReady(c.correction);
        // Noise floor and display width are passed in before the start, so the first measurement
        // already has what its signal-to-noise ratio needs.
        receiver.OnDeviceDisplayFftNoiseFloorReady(floor, width);

        SignalGenerator gen(inputRate);
        gen.AddCarrier(500.0, amplitude);
        ASSERT_TRUE(receiver.Start());
        ChannelFeeder feeder(receiver, gen);
        feeder.FeedSeconds(2.0);
        EXPECT_TRUE(receiver.Stop());

        // One measurement with the first block after more than 500 ms of channel samples, counted
        // afresh after each measurement.
        const uint64_t channelBlock = feeder.BlockLength() / 2;
        // 31.25 samples per millisecond times 500 gives 15625 channel samples.
        const uint64_t period = static_cast<uint64_t>(31250.0 / 1000.0 * 500.0);
        size_t expected = 0;
        uint64_t counter = 0;
        for (uint64_t b = 0; b < feeder.BlocksFed(); ++b) {
            // The counter is tested before the current block is added, and has to be strictly
            // above the period. With blocks of 1600 samples it stands at 16000 after ten blocks,
            // so the eleventh measures; that block then counts towards the next period.
            if (c.mode != ICoreRadioReceiver::PowerMeasurementOff && counter > period) {
                counter = 0;
                ++expected;
            }
            counter += channelBlock;
        }
        const auto reports = power.Reports();
        ASSERT_EQ(reports.size(), expected);
        // With measurement off no reports are expected, and the code below needs at least one for
        // reports.back().
        if (expected == 0) {
            continue;
        }
        // The same measurement on a clean carrier block of that level.
        SignalGenerator reference(31250.0);
        reference.AddCarrier(500.0, amplitude);
        std::vector<complex_t> probe = reference.GenerateComplexT(channelBlock);
        // Refers to the samples in probe without copying them here, so probe must not be resized
        // while block is in use.
        CoreRadioBuffer<complex_t> block{probe.data(), probe.size()};
        const auto n = static_cast<unsigned>(probe.size());
        float level;
        float dbm;
        if (c.mode == ICoreRadioReceiver::PowerMeasurementPeak) {
            // The gain correction enters through the level; dbm is derived from that level and so
            // must not be corrected a second time.
            level = CoreRadioIqMeasureSignal::GetSmeterPeak(block, n, c.correction);
            dbm = CoreRadioIqMeasureSignal::GetDbmPeak(level);
        } else {
            level = CoreRadioIqMeasureSignal::GetSmeterRMS(block, n, c.correction);
            dbm = CoreRadioIqMeasureSignal::GetDbmRMS(level);
        }
        // Noise is the floor summed over the 8000 Hz share of the display: 8000 / 250000 * 1000 =
        // 32 parts, or about 15.05 dB, which puts it at -84.95. A dbm of -50 would thus give a
        // ratio of 34.95 dB.
        const double snr = dbm - (10.0 * std::log10(8000.0 / displayBandwidth * width) + floor);
        for (const auto& r : reports) {
            EXPECT_NEAR(r.level, level, 0.01);
            EXPECT_NEAR(r.dbm, dbm, 0.05);
            EXPECT_NEAR(r.snr, snr, 0.05);
        }
        // The getter has to return the value of the last report, and still does so after Stop.
        EXPECT_FLOAT_EQ(receiver.GetDbmLevel(), reports.back().dbm);
    }
}

}  // namespace
