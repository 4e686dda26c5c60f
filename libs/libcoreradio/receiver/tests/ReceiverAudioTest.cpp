#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "channelizer/CoreRadioFftWorker.h"
#include "dsp/CoreRadioIqMeasureSignal.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/DeviceChannelSupport.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::AmplitudeToDb;
using veltrix::testing::DbToAmplitude;
using veltrix::testing::SignalGenerator;
using veltrix::testing::SkipSeconds;

constexpr double kChannelInputRate = 62500.0;  // what the down-converter hands an AM receiver
constexpr double kChannelRate = 31250.0;       // after the receiver's own half-band stage

// A receiver configured as a device sets up an AM receiver: input at 62.5 kHz, one extra stage.
std::unique_ptr<CoreRadioIqReceiver> MakeReceiver(AudioCapture& capture, double displayBandwidth = 250000.0) {
    auto receiver = std::make_unique<CoreRadioIqReceiver>(capture, 1, 7);
    receiver->SetAudioCallback(&capture);
    receiver->Configure(displayBandwidth, kChannelInputRate, kAudioRate, kBufferMs,
                        receiver->GetDesiredExtraStageCount(), true);
    return receiver;
}

// ---- AM station through the down-converter -------------------------------------------------------

TEST(ReceiverAudioTest, AmStationFromTheDownConverterGivesCleanStereoAudioAtFortyEightKilohertz) {
    const double fs = 250000.0;
    const double stationOffset = 40000.0;
    SignalGenerator gen(fs);
    gen.AddAm(stationOffset, 0.3, 1000.0, 0.5);
    gen.AddAm(-60000.0, 0.3, 700.0, 0.5);  // a neighbour the down-converter must keep out
    gen.AddNoise(-70.0);

    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 7);
    receiver.SetAudioCallback(&capture);
    DeviceChannel channel(receiver);

    CoreRadioFftWorker worker;
    const uint32_t deviceBlock = CoreRadioIqReceiver::CalculateBlockLength(fs, kBufferMs);
    ASSERT_TRUE(worker.Configure(fs, 2, deviceBlock));
    ICoreRadioFftDownconvert* converter = worker.CreateDownconvert(channel, 1);
    ASSERT_NE(converter, nullptr);
    ASSERT_TRUE(worker.ConfigureDownconvert(converter, worker.GetSampleRate(), worker.GetFftSize(),
                                            worker.GetFilterLength(), kBufferMs));
    // 250 kHz / 2^3 = 31250 covers the 24 kHz an AM receiver asks for; it runs the last stage itself.
    ASSERT_TRUE(worker.SetDownconvertDecimation(converter, 2));
    worker.SetDownconvertFrequencyOffset(converter, static_cast<int32_t>(stationOffset));
    ASSERT_EQ(converter->GetOutputSampleRate(), kChannelInputRate);
    worker.SetFftReadyCallback(
        [&](CoreRadioSharedBuffer<complex_t>* block) { converter->OnFftReady(block); });

    receiver.Configure(fs, converter->GetOutputSampleRate(), kAudioRate, kBufferMs,
                       receiver.GetDesiredExtraStageCount(), true);
    ASSERT_EQ(receiver.GetBlockLength(), 3128u);
    ASSERT_EQ(receiver.GetInputSampleRate(), kChannelRate);
    ASSERT_EQ(receiver.GetOutputSampleRate(), kAudioRate);

    // Whole channel blocks covering 10 s.
    const uint64_t blocks =
        static_cast<uint64_t>(std::ceil(10.0 * kChannelInputRate / receiver.GetBlockLength()));
    channel.SetLimit(blocks);
    ASSERT_TRUE(receiver.Start());
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(converter->Start());

    std::vector<complex_t> piece(deviceBlock);
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (channel.Handed() < blocks && std::chrono::steady_clock::now() < deadline) {
        gen.Generate(piece.data(), piece.size());
        worker.OnIqReady(piece.data(), static_cast<uint32_t>(piece.size()), true);
    }
    ASSERT_EQ(channel.Handed(), blocks);
    ASSERT_TRUE(receiver.WaitForProcessedBlocks(blocks, kTimeout));
    EXPECT_TRUE(converter->Stop());
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(receiver.Stop());
    worker.DestroyDownconvert(converter);
    EXPECT_EQ(channel.BlockLength(), receiver.GetBlockLength());

    // 10 s of channel input (to a block) give 10 s of audio (to a block).
    const double inputSeconds = static_cast<double>(blocks * receiver.GetBlockLength()) / kChannelInputRate;
    EXPECT_NEAR(inputSeconds, 10.0, 0.05);
    EXPECT_NEAR(static_cast<double>(capture.Frames()), inputSeconds * kAudioRate, kAudioBlockFrames);
    EXPECT_NEAR(static_cast<double>(capture.Frames()), 10.0 * kAudioRate, kAudioBlockFrames);
    EXPECT_EQ(capture.NonFinite(), 0u);
    EXPECT_EQ(capture.InputId(), 7u);

    // Stereo with both sides equal; the tone at 1 kHz and well above the noise once the AGC has
    // settled.
    const std::vector<float> left = capture.Channel(0);
    const std::vector<float> right = capture.Channel(1);
    ASSERT_EQ(left.size(), right.size());
    EXPECT_EQ(left, right);
    const auto settled = SkipSeconds(left, kAudioRate, 3.0);
    ASSERT_GT(settled.size(), static_cast<size_t>(5 * kAudioRate));
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, kAudioRate, 100.0, 5000.0), 1000.0, 1.0);
    const auto report =
        veltrix::testing::ToneSnr(settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 5000.0});
    EXPECT_GE(report.snrDb, 40.0);
    // The neighbour's 700 Hz tone stays out.
    EXPECT_LT(veltrix::testing::ToneLevelDb(settled, kAudioRate, 700.0), report.toneDb - 60.0);
    // Audio at the engine's small level, under the limiter's ceiling.
    EXPECT_LT(veltrix::testing::Peak(settled), 1.5e-5);
    EXPECT_GT(veltrix::testing::Peak(settled), 1.0e-6);

    // Blocks reach the audio callback with the frame counts of the sink.
    size_t framesInBlocks = 0;
    for (const auto& b : capture.Blocks()) {
        EXPECT_FALSE(b.muted);
        framesInBlocks += b.frames;
    }
    EXPECT_EQ(framesInBlocks, capture.Frames());
}

TEST(ReceiverAudioTest, ChannelAtTheAudioRateIsDeliveredWithoutResampling) {
    // 96 kHz input and the receiver's stage: the channel runs at 48 kHz, every sample is a frame.
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 1);
    receiver.Configure(250000.0, 96000.0, kAudioRate, kBufferMs, 1, true);
    ASSERT_EQ(receiver.GetInputSampleRate(), kAudioRate);
    SignalGenerator gen(96000.0);
    gen.AddAm(0.0, 0.1, 1000.0, 0.5);
    ASSERT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    feeder.FeedSeconds(2.0);
    EXPECT_TRUE(receiver.Stop());
    EXPECT_EQ(capture.Frames(), feeder.BlocksFed() * feeder.BlockLength() / 2);
    const std::vector<float> left = capture.Channel(0);
    const auto settled = SkipSeconds(left, kAudioRate, 1.0);
    EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, kAudioRate, 100.0, 5000.0), 1000.0, 0.1);
    EXPECT_EQ(capture.Channel(1), left);
}

// ---- squelch -------------------------------------------------------------------------------------

TEST(ReceiverAudioTest, SquelchMutesBelowItsThresholdAndOpensAboveIt) {
    const double strong = 0.05;
    const double weak = 0.0005;  // 40 dB below
    // The squelch measures the channel in dBm; put the threshold halfway between the two levels.
    const auto levelOf = [](double amplitude) {
        SignalGenerator probe(kChannelRate);
        probe.AddAm(0.0, amplitude, 1000.0, 0.5);
        std::vector<complex_t> x = probe.GenerateComplexT(31250);
        CoreRadioBuffer<complex_t> block{x.data(), x.size()};
        return CoreRadioIqMeasureSignal::GetDbmRMS(block, static_cast<unsigned>(x.size()), 0.0f);
    };
    const float threshold = (levelOf(strong) + levelOf(weak)) / 2.0f;
    ASSERT_GT(levelOf(strong) - threshold, 15.0f);

    struct Segment {
        double amplitude;
        bool squelchEnabled;
        bool expectMuted;
    };
    const Segment segments[] = {
        {strong, true, false}, {weak, true, true},
        {strong, true, false}, {weak, false, false},  // disabled: never muted
        {weak, true, true},
    };

    AudioCapture capture;
    auto receiver = MakeReceiver(capture);
    receiver->SetSquelchThreshold(threshold);
    SignalGenerator gen(kChannelInputRate);
    auto& station = gen.AddAm(0.0, strong, 1000.0, 0.5);
    ASSERT_TRUE(receiver->Start());
    ChannelFeeder feeder(*receiver, gen);

    double openRms = 0.0;
    double mutedRms = 1.0;
    for (const Segment& s : segments) {
        station.SetAmplitude(s.amplitude);
        receiver->SetSquelchEnable(s.squelchEnabled);
        const size_t before = capture.Blocks().size();
        feeder.FeedSeconds(0.6);
        const auto blocks = capture.Blocks();
        ASSERT_GT(blocks.size(), before + 4);
        // The first blocks of a segment still carry the previous level through the filters.
        for (size_t i = before + 2; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].muted, s.expectMuted)
                << "segment amplitude " << s.amplitude << " block " << i;
            if (s.expectMuted) {
                mutedRms = std::min(mutedRms, blocks[i].rms);
            } else if (s.amplitude == strong) {
                openRms = std::max(openRms, blocks[i].rms);
            }
        }
    }
    EXPECT_TRUE(receiver->Stop());
    // Muted audio is scaled far down, not cut off.
    EXPECT_GT(openRms, 1e-7);
    EXPECT_LT(mutedRms, openRms * 1e-5);
    EXPECT_EQ(capture.NonFinite(), 0u);
}

// ---- AGC -------------------------------------------------------------------------------------------

TEST(ReceiverAudioTest, AgcHoldsTheOutputLevelOverThirtyDecibelSteps) {
    // Without AGC (and limiter) the same steps pass straight through: that shows the steps are
    // real and the measurement follows them.
    for (const bool agc : {true, false}) {
        SCOPED_TRACE(agc ? "AGC on" : "AGC off");
        AudioCapture capture;
        auto receiver = MakeReceiver(capture);
        receiver->SetAgcEnable(agc);
        receiver->SetAudioLimitersEnabled(agc);
        SignalGenerator gen(kChannelInputRate);
        auto& station = gen.AddAm(0.0, 0.003, 1000.0, 0.5);
        gen.AddNoise(-110.0);
        ASSERT_TRUE(receiver->Start());
        ChannelFeeder feeder(*receiver, gen);
        const double tolerance = agc ? 3.0 : 1.0;
        const double step = agc ? 0.0 : 30.0;

        const auto now = [&] {
            return static_cast<double>(feeder.BlocksFed() * feeder.BlockLength()) / kChannelInputRate;
        };
        const auto toneLevel = [&](double from, double to) {
            const std::vector<float> left = capture.Channel(0);
            const auto a = static_cast<size_t>(from * kAudioRate);
            const auto b = std::min(left.size(), static_cast<size_t>(to * kAudioRate));
            EXPECT_LT(a + 2400, b);
            return veltrix::testing::ToneLevelDb(std::span<const float>(left.data() + a, b - a), kAudioRate,
                                                 1000.0);
        };

        // Settle, then +30 dB: once the attack time (5 ms) has passed the level is back.
        feeder.FeedSeconds(3.0);
        const double t1 = now();
        const double reference = toneLevel(t1 - 1.0, t1 - 0.1);
        station.SetAmplitude(0.003 * DbToAmplitude(30.0));
        feeder.FeedSeconds(1.5);
        const double t2 = now();
        // Every 100 ms window from 0.2 s after the step (filters and resampler included).
        for (double t = t1 + 0.2; t + 0.1 < t2 - 0.1; t += 0.1) {
            EXPECT_NEAR(toneLevel(t, t + 0.1), reference + step, tolerance) << "at " << t;
        }

        // -30 dB: the gain comes back with the release time (2 s to a tenth of the error).
        station.SetAmplitude(0.003);
        feeder.FeedSeconds(6.0);
        const double t3 = now();
        EXPECT_NEAR(toneLevel(t3 - 1.5, t3 - 0.1), reference, tolerance);
        EXPECT_TRUE(receiver->Stop());
        EXPECT_EQ(capture.NonFinite(), 0u);
    }
}

// ---- selection filter ---------------------------------------------------------------------------

TEST(ReceiverAudioTest, SelectionFilterKeepsCarriersJustOutsideThePassBandFiftyDecibelsDown) {
    struct Case {
        ICoreRadioReceiver::Demodulator mode;
        uint32_t bandwidth;
        double interferer;  // offset of the second carrier, Hz
        double audioHz;     // where it lands in the audio
        bool inside;        // control: inside the pass band it must come through
    };
    const Case cases[] = {
        {ICoreRadioReceiver::Am, 8000, 3500.0, 3500.0, true},
        {ICoreRadioReceiver::Am, 8000, 4300.0, 4300.0, false},
        {ICoreRadioReceiver::Am, 8000, -4300.0, 4300.0, false},
        {ICoreRadioReceiver::Am, 5000, 2800.0, 2800.0, false},
        {ICoreRadioReceiver::Usb, 3000, 2500.0, 2500.0, true},
        {ICoreRadioReceiver::Usb, 3000, -1500.0, 1500.0, false},  // the opposite side band
        {ICoreRadioReceiver::Usb, 3000, 3300.0, 3300.0, false},
        {ICoreRadioReceiver::Lsb, 3000, 1500.0, 1500.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " interferer " << c.interferer);
        AudioCapture capture;
        auto receiver = MakeReceiver(capture);
        receiver->SetDemodulator(c.mode);
        receiver->SetBandwidth(c.bandwidth);
        // A linear chain: no AGC, no limiter, no audio band-pass.
        receiver->SetAgcEnable(false);
        receiver->SetAudioLimitersEnabled(false);
        receiver->SetAudioFilteringEnabled(false);

        SignalGenerator gen(kChannelInputRate);
        double wanted;      // audio amplitude the wanted signal gives
        double unfiltered;  // audio amplitude the interferer would give without the filter
        const double a2 = 0.01;
        if (c.mode == ICoreRadioReceiver::Am) {
            // Envelope of carrier + small second carrier: the beat appears with the second
            // carrier's amplitude, the tone with carrier x depth.
            gen.AddAm(0.0, 0.1, 1000.0, 0.5);
            wanted = 0.1 * 0.5;
        } else {
            const double tone = c.mode == ICoreRadioReceiver::Usb ? 1000.0 : -1000.0;
            gen.AddCarrier(tone, 0.1);
            wanted = 0.1;
        }
        unfiltered = a2;
        gen.AddCarrier(c.interferer, a2);

        ASSERT_TRUE(receiver->Start());
        ChannelFeeder feeder(*receiver, gen);
        feeder.FeedSeconds(2.0);
        EXPECT_TRUE(receiver->Stop());
        const std::vector<float> left = capture.Channel(0);
        const auto settled = SkipSeconds(left, kAudioRate, 0.5);
        const double tone = veltrix::testing::ToneAmplitude(settled, kAudioRate, 1000.0);
        const double beat = veltrix::testing::ToneAmplitude(settled, kAudioRate, c.audioHz);
        const double gainDb = AmplitudeToDb((beat / tone) * (wanted / unfiltered));
        if (c.inside) {
            EXPECT_NEAR(gainDb, 0.0, 1.0);
        } else {
            EXPECT_LT(gainDb, -50.0);
        }
    }
}

}  // namespace
