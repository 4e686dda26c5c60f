#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demod/CoreRadioWfmProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "rds/CoreRadioRdsProcessor.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WaitUntil.h"
#include "testing/WfmStereoGenerator.h"

using namespace veltrix::testing;

namespace {

constexpr double kFs = 250000.0;

std::span<const float> Settled(const std::vector<float>& x, double rate, double seconds) {
    return SkipSeconds(std::span<const float>(x), rate, seconds);
}

TEST(CoreRadioWfmProcessor, DecimationAndAudioRateFollowTheChannelRate) {
    struct Case {
        double fs;
        uint32_t stages;
        double audioRate;
    };
    for (const Case& c :
         {Case{250000.0, 2, 62500.0}, Case{375000.0, 3, 46875.0}, Case{100000.0, 1, 50000.0},
          Case{192000.0, 2, 48000.0}, Case{2000000.0, 5, 62500.0}, Case{50000.0, 1, 25000.0}}) {
        CoreRadioWfmProcessor p;
        ASSERT_TRUE(p.Configure(c.fs));
        EXPECT_EQ(p.GetAudioDecimationStages(), c.stages) << c.fs;
        EXPECT_DOUBLE_EQ(p.GetWfmAudioRate(), c.audioRate) << c.fs;
    }
}

TEST(CoreRadioWfmProcessor, RefusesUnusableRatesAndProducesNothingBeforeConfigure) {
    CoreRadioWfmProcessor p;
    std::vector<complex_t> iq(4096, complex_t{1.0f, 0.0f});
    std::vector<float> left(4096, 7.0f), right(4096, 7.0f);
    CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
    CoreRadioBuffer<float> l{left.data(), left.size()}, r{right.data(), right.size()};
    bool stereo = true;
    EXPECT_EQ(p.Execute(block, l, r, stereo), 0u);
    EXPECT_FALSE(stereo);
    EXPECT_EQ(left[0], 7.0f);
    for (double fs : {0.0, -250000.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        EXPECT_FALSE(p.Configure(fs)) << fs;
    }
    EXPECT_EQ(p.GetWfmAudioRate(), 0.0);
}

// Blocks whose length is not a multiple of 2^b lose nothing: the samples beyond the last whole
// decimation step are carried into the next block, which may then yield one sample more.
TEST(CoreRadioWfmProcessor, OutputCountUsesEverySampleAcrossBlocks) {
    CoreRadioWfmProcessor p;
    p.SetEnableStereo(false);
    ASSERT_TRUE(p.Configure(kFs));  // b = 2
    SignalGenerator gen(kFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 1000.0);
    std::vector<float> left(20000, 7.0f), right(20000, 7.0f);
    // 12504 -> 3126; 1001 -> 250 and one sample carried; 3 + 1 -> 1; 2 -> 0 with two carried;
    // 0 -> 0; 6 + 2 -> 2.
    for (const auto& [in, out] : {std::pair{12504u, 3126u}, std::pair{1001u, 250u}, std::pair{3u, 1u},
                                  std::pair{2u, 0u}, std::pair{0u, 0u}, std::pair{6u, 2u}}) {
        std::vector<complex_t> iq = gen.GenerateComplexT(in);
        CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
        std::fill(left.begin(), left.end(), 7.0f);
        CoreRadioBuffer<float> l{left.data(), left.size()}, r{right.data(), right.size()};
        bool stereo = false;
        EXPECT_EQ(p.Execute(block, l, r, stereo), out) << in;
        EXPECT_EQ(left[out], 7.0f) << "wrote past the output count for " << in;
    }
}

// The channel blocks of a receiver behind a 2.4 MS/s device: 15004 samples at 300 kHz, b = 3. In
// mono and in stereo the audio keeps the exact rate (no sample dropped at any block's end), so
// the tones come out at their own frequencies.
TEST(CoreRadioWfmProcessor, ToneFrequenciesAreExactWhateverTheBlockLength) {
    const double fs = 300000.0;
    const uint32_t blockLength = 15004;
    for (const bool stereoEnabled : {false, true}) {
        SCOPED_TRACE(stereoEnabled ? "stereo" : "mono");
        CoreRadioWfmProcessor p;
        p.SetEnableStereo(stereoEnabled);
        ASSERT_TRUE(p.Configure(fs));
        ASSERT_EQ(p.GetAudioDecimationStages(), 3u);
        SignalGenerator gen(fs);
        AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
        const demodtest::WfmRun run = demodtest::RunWfm(p, nullptr, gen, 1.2, blockLength);
        const size_t input = static_cast<size_t>(1.2 * fs);
        EXPECT_LE(run.audioSamples, input / 8);
        EXPECT_GE(run.audioSamples, input / 8 - 1);
        const double fa = p.GetWfmAudioRate();
        EXPECT_NEAR(FindToneFrequency(Settled(run.left, fa, 0.5), fa, 500.0, 1500.0), 1000.0, 0.01);
        EXPECT_NEAR(FindToneFrequency(Settled(run.right, fa, 0.5), fa, 2500.0, 3500.0), 3000.0, 0.01);
    }
}

// One channel per tone: L carries 1 kHz only, R 3 kHz only, with the pilot; both channels come
// back in their own outputs, the stereo flag is raised once and stays up.
TEST(CoreRadioWfmProcessor, StereoKeepsLeftAndRightApart) {
    for (const auto& [tx, rx] : {std::pair{50.0, CoreRadioWfmDemphasisFilter::TimeConstant50us},
                                 std::pair{75.0, CoreRadioWfmDemphasisFilter::TimeConstant75us}}) {
        CoreRadioWfmProcessor p;
        p.SetDeemphasisMode(rx);
        ASSERT_TRUE(p.Configure(kFs));
        CoreRadioFastConvolutionFilter selection;
        ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, -96000.0, 96000.0));
        SignalGenerator gen(kFs);
        AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, WfmStereoOptions{.preEmphasisUs = tx}, 0.5);
        gen.AddNoise(-60.0);
        const demodtest::WfmRun run = demodtest::RunWfm(p, &selection, gen, 1.5, demodtest::BlockLength(kFs));
        const double fa = p.GetWfmAudioRate();
        const demodtest::Separation s = demodtest::MeasureSeparation(
            Settled(run.left, fa, 0.5), Settled(run.right, fa, 0.5), fa, 1000.0, 3000.0);
        EXPECT_GE(s.LeftDb(), 25.0) << tx;
        EXPECT_GE(s.RightDb(), 25.0) << tx;
        const std::string us = std::to_string(static_cast<int>(tx));
        RecordProperty("separation_left_db_" + us + "us", std::to_string(s.LeftDb()));
        RecordProperty("separation_right_db_" + us + "us", std::to_string(s.RightDb()));
        // The wanted tones come out at the same level (pre- and de-emphasis cancel).
        EXPECT_NEAR(s.leftWantedDb, s.rightWantedDb, 0.5) << tx;
        EXPECT_EQ(run.stereoChanges, 1) << "stereo flag must rise once and stay up";
        EXPECT_TRUE(run.lastStereo);
        EXPECT_TRUE(p.IsPilotLocked());
        // The loop's frequency integrator settles on the pilot itself (no static phase error).
        EXPECT_NEAR(p.GetPilotFrequencyHz(), 19000.0, 0.05);
        EXPECT_LT(p.GetPilotLoopFrequency(), p.GetPilotLoopUpperLimit());
        EXPECT_GT(p.GetPilotLoopFrequency(), p.GetPilotLoopLowerLimit());
        EXPECT_TRUE(demodtest::AllFinite(run.left));
        EXPECT_TRUE(demodtest::AllFinite(run.right));
    }
}

// Without a pilot, and with stereo decoding switched off, the output is mono: the flag never rises
// (not even in the short blocks right after a reset, when the lock metric has seen few samples),
// right is never written, and left holds L + R.
TEST(CoreRadioWfmProcessor, WithoutPilotOrWithStereoOffTheOutputIsMono) {
    struct Case {
        const char* name;
        bool pilot;
        bool stereoEnabled;
    };
    for (const Case& c : {Case{"no pilot", false, true}, Case{"stereo off", true, false}}) {
        CoreRadioWfmProcessor p;
        p.SetEnableStereo(c.stereoEnabled);
        ASSERT_TRUE(p.Configure(kFs));
        SignalGenerator gen(kFs);
        WfmStereoOptions options;
        options.pilot = c.pilot;
        AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, options, 0.5);
        gen.AddNoise(-60.0);
        const uint32_t blockLength = 2048;
        std::vector<complex_t> iq(blockLength);
        std::vector<float> left(blockLength), right(blockLength);
        std::vector<float> audio;
        bool everStereo = false;
        for (int b = 0; b < 100; ++b) {
            if (b == 60) {
                p.Reset();  // as on a retune
            }
            gen.Generate(iq.data(), iq.size());
            std::fill(right.begin(), right.end(), 7.0f);
            CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
            CoreRadioBuffer<float> l{left.data(), left.size()}, r{right.data(), right.size()};
            bool stereo = true;
            const uint32_t n = p.Execute(block, l, r, stereo);
            everStereo |= stereo;
            EXPECT_EQ(right[0], 7.0f) << c.name << ": right written in mono";
            audio.insert(audio.end(), left.begin(), left.begin() + n);
        }
        EXPECT_FALSE(everStereo) << c.name;
        const double fa = p.GetWfmAudioRate();
        const auto settled = Settled(audio, fa, 0.3);
        // Both tones at the level of half of their channel's tone (L + R)/2, within the emphasis.
        EXPECT_NEAR(ToneLevelDb(settled, fa, 1000.0), ToneLevelDb(settled, fa, 3000.0), 0.5) << c.name;
    }
}

// Channels with no pilot in them: an empty one (nothing but noise), and a station without a
// pilot whose modulation stops, so that the multiplex falls to exact zeros and the pilot filters
// ring down through the smallest floats to zero. The pilot loop may follow the noise's phase as
// well as it can, and its phase errors must not settle at zero in the silence: neither may read
// as a pilot.
TEST(CoreRadioWfmProcessor, NoiseOrSilenceWithoutAPilotStaysMono) {
    struct Case {
        const char* name;
        bool station;
        complex_t silence;  // what the channel holds after its first blocks
        bool silent;
    };
    for (const Case& c :
         {Case{"noise only", false, {}, false}, Case{"silent carrier", true, {0.5f, 0.0f}, true},
          Case{"zeros", true, {0.0f, 0.0f}, true}}) {
        CoreRadioWfmProcessor p;
        ASSERT_TRUE(p.Configure(kFs));
        SignalGenerator gen(kFs);
        if (c.station) {
            WfmStereoOptions options;
            options.pilot = false;
            AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, options, 0.5);
            gen.AddNoise(-60.0);
        } else {
            gen.AddNoise(-20.0);
        }
        const uint32_t blockLength = 2048;
        std::vector<complex_t> iq(blockLength);
        std::vector<float> left(blockLength), right(blockLength);
        int stereoBlocks = 0;
        for (int b = 0; b < 600; ++b) {
            if (c.silent && b >= 20) {
                std::fill(iq.begin(), iq.end(), c.silence);
            } else {
                gen.Generate(iq.data(), iq.size());
            }
            CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
            CoreRadioBuffer<float> l{left.data(), left.size()}, r{right.data(), right.size()};
            bool stereo = true;
            p.Execute(block, l, r, stereo);
            stereoBlocks += stereo ? 1 : 0;
        }
        EXPECT_EQ(stereoBlocks, 0) << c.name;
    }
}

// The audio de-emphasis measured on a tone pair (1 kHz and 5 kHz of equal level, no
// pre-emphasis at the transmitter): the 5 kHz tone comes out lower by the time constant's
// one-pole response at the WFM audio rate; with matching pre-emphasis both tones come out equal.
TEST(CoreRadioWfmProcessor, DeemphasisOnATonePair) {
    struct Case {
        double txUs;
        CoreRadioWfmDemphasisFilter::TimeConstant rx;
    };
    const double f1 = 1000.0, f2 = 5000.0;
    for (const Case& c : {Case{0.0, CoreRadioWfmDemphasisFilter::TimeConstant50us},
                          Case{0.0, CoreRadioWfmDemphasisFilter::TimeConstant75us},
                          Case{0.0, CoreRadioWfmDemphasisFilter::TimeConstantDisabled},
                          Case{50.0, CoreRadioWfmDemphasisFilter::TimeConstant50us},
                          Case{75.0, CoreRadioWfmDemphasisFilter::TimeConstant75us},
                          Case{50.0, CoreRadioWfmDemphasisFilter::TimeConstant75us}}) {
        CoreRadioWfmProcessor p;
        p.SetEnableStereo(false);
        p.SetDeemphasisMode(c.rx);
        ASSERT_TRUE(p.Configure(kFs));
        SignalGenerator gen(kFs);
        WfmStereoOptions options;
        options.preEmphasisUs = c.txUs;
        auto tones = [&] {
            return std::make_unique<MultiToneSignal>(
                kFs, std::vector<MultiToneSignal::Tone>{{f1, 0.2}, {f2, 0.2}});
        };
        AddWfmStereo(gen, 0.0, 0.5, tones(), tones(), options);
        const demodtest::WfmRun run = demodtest::RunWfm(p, nullptr, gen, 0.8, demodtest::BlockLength(kFs));
        const double fa = p.GetWfmAudioRate();
        const auto settled = Settled(run.left, fa, 0.3);
        const double measured = ToneLevelDb(settled, fa, f2) - ToneLevelDb(settled, fa, f1);
        // Expected: transmitter emphasis (ideal curve) times the receiver's one-pole low-pass
        // y += (x - y) pole, pole = 1 - exp(-1 / (tau fa)).
        auto deemphasisDb = [fa](double f, double us) {
            if (us == 0.0) {
                return 0.0;
            }
            const double pole = 1.0 - std::exp(-1.0 / (us * 1e-6 * fa));
            const double w = kTwoPi * f / fa;
            const double re = 1.0 - (1.0 - pole) * std::cos(w), im = (1.0 - pole) * std::sin(w);
            return 20.0 * std::log10(pole / std::hypot(re, im));
        };
        const double rxUs = static_cast<double>(c.rx);
        const double expected = 20.0 * std::log10(WfmMultiplexSignal::PreEmphasisGain(f2, c.txUs) /
                                                  WfmMultiplexSignal::PreEmphasisGain(f1, c.txUs)) +
                                deemphasisDb(f2, rxUs) - deemphasisDb(f1, rxUs);
        EXPECT_NEAR(measured, expected, 0.2) << "tx " << c.txUs << " us, rx " << rxUs << " us";
        // Against the analogue curves the one-pole filter stays within a few tenths of a dB.
        const double analogue = 20.0 * std::log10(WfmMultiplexSignal::PreEmphasisGain(f1, rxUs) /
                                                  WfmMultiplexSignal::PreEmphasisGain(f2, rxUs));
        if (c.txUs == 0.0) {
            EXPECT_NEAR(measured, analogue, 0.3) << rxUs;
        }
    }
}

TEST(CoreRadioWfmProcessor, MultiplexTapDeliversThePilotAt19kHz) {
    CoreRadioWfmProcessor p;
    std::vector<float> mpx;
    p.SetMultiplexTap([&mpx](CoreRadioBuffer<float>& block) {
        mpx.insert(mpx.end(), block.data, block.data + block.length);
    });
    ASSERT_TRUE(p.Configure(kFs));
    SignalGenerator gen(kFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    const demodtest::WfmRun run = demodtest::RunWfm(p, nullptr, gen, 0.5, demodtest::BlockLength(kFs));
    ASSERT_EQ(mpx.size(), static_cast<size_t>(0.5 * kFs));
    EXPECT_NEAR(FindToneFrequency(std::span<const float>(mpx), kFs, 17000.0, 21000.0), 19000.0, 1.0);
    // The multiplex is the discriminator output: a pilot of 7.5 kHz deviation reads
    // 2 pi 7500 / fs x pi/4 radians per sample.
    const double expected = kTwoPi * 7500.0 / kFs * (kPi / 4.0);
    EXPECT_NEAR(ToneAmplitude(std::span<const float>(mpx), kFs, 19000.0), expected, 0.02 * expected);
    // Sum and difference signals are where they belong: 1 kHz at base band, 38 +- 1 kHz.
    EXPECT_GT(ToneLevelDb(std::span<const float>(mpx), kFs, 37000.0),
              ToneLevelDb(std::span<const float>(mpx), kFs, 30000.0) + 40.0);
}

// Reset, SetEnableStereo and SetRdsDecodingEnable only post a request; the pilot loop is reset by
// the worker at the start of its next block. Setting the current value posts nothing.
TEST(CoreRadioWfmProcessor, ResetsArePostedToTheWorker) {
    CoreRadioWfmProcessor p;
    ASSERT_TRUE(p.Configure(kFs));
    SignalGenerator gen(kFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    demodtest::WfmRun run = demodtest::RunWfm(p, nullptr, gen, 0.5, demodtest::BlockLength(kFs));
    ASSERT_TRUE(p.IsPilotLocked());
    const double lockedMetric = p.GetLockMetric();

    p.SetEnableStereo(true);  // current value
    p.SetRdsDecodingEnable(false);
    EXPECT_FALSE(p.IsResetPending());

    std::thread control([&p] { p.Reset(); });
    control.join();
    EXPECT_TRUE(p.IsResetPending());
    EXPECT_TRUE(p.IsPilotLocked()) << "the control thread must not touch the loop";
    EXPECT_EQ(p.GetLockMetric(), lockedMetric);

    // The next block starts from a reset loop (metric 0, nominal frequency), which locks again.
    demodtest::RunWfm(p, nullptr, gen, 0.05, demodtest::BlockLength(kFs), run);
    EXPECT_FALSE(p.IsResetPending());

    for (auto set : {+[](CoreRadioWfmProcessor& q) { q.SetEnableStereo(false); },
                     +[](CoreRadioWfmProcessor& q) { q.SetEnableStereo(true); },
                     +[](CoreRadioWfmProcessor& q) { q.SetRdsDecodingEnable(true); },
                     +[](CoreRadioWfmProcessor& q) { q.SetRdsDecodingEnable(false); }}) {
        set(p);
        EXPECT_TRUE(p.IsResetPending());
        demodtest::RunWfm(p, nullptr, gen, 0.05, demodtest::BlockLength(kFs), run);
        EXPECT_FALSE(p.IsResetPending());
    }
    // Locked again within a second of the last reset.
    demodtest::RunWfm(p, nullptr, gen, 1.0, demodtest::BlockLength(kFs), run);
    EXPECT_TRUE(run.lastStereo);
    EXPECT_TRUE(p.IsPilotLocked());
}

// Equal low and high cuts would leave the audio band-pass without a pass band; the setters keep
// them 1 Hz apart, and the audio stays finite and present.
TEST(CoreRadioWfmProcessor, EqualAudioCutsAreKeptApart) {
    CoreRadioWfmProcessor p;
    p.SetEnableStereo(false);
    ASSERT_TRUE(p.Configure(kFs));
    p.SetHighCutFrequency(30);  // equal to the low cut
    EXPECT_EQ(p.GetHighCutFrequency(), 31u);
    p.SetHighCutFrequency(1000);
    p.SetLowCutFrequency(1000);  // equal to the high cut
    EXPECT_EQ(p.GetLowCutFrequency(), 999u);
    p.SetLowCutFrequency(0);
    p.SetHighCutFrequency(0);
    EXPECT_EQ(p.GetHighCutFrequency(), 1u);
    p.SetLowCutFrequency(std::numeric_limits<uint32_t>::max());
    p.SetHighCutFrequency(std::numeric_limits<uint32_t>::max());
    EXPECT_NE(p.GetLowCutFrequency(), p.GetHighCutFrequency());

    // A narrow band around 1 kHz: the changes take effect at the next block, not at the call.
    p.SetLowCutFrequency(1000);
    p.SetHighCutFrequency(1000);
    EXPECT_TRUE(p.IsRebuildPending());
    SignalGenerator gen(kFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 1000.0, WfmStereoOptions{.preEmphasisUs = 50.0}, 0.5);
    const demodtest::WfmRun run = demodtest::RunWfm(p, nullptr, gen, 0.6, demodtest::BlockLength(kFs));
    EXPECT_FALSE(p.IsRebuildPending());
    EXPECT_TRUE(demodtest::AllFinite(run.left));
    const double fa = p.GetWfmAudioRate();
    EXPECT_NEAR(FindToneFrequency(Settled(run.left, fa, 0.3), fa, 100.0, 10000.0), 1000.0, 1.0);
}

// RDS on the multiplex: with decoding enabled the RDS chain on its own thread decodes the
// generated station's programme service name and reports it through the update function.
TEST(CoreRadioWfmProcessor, RdsDecodingReportsTheProgrammeServiceName) {
    CoreRadioWfmProcessor p;
    std::mutex mutex;
    std::condition_variable changed;
    std::string ps;
    std::atomic<int> constellations{0};
    p.SetRdsUpdateFunction([&](CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t,
                               const std::string& name, const std::string&, const std::string&, bool) {
        if (type == CoreRadioRdsGroupDecoder::RdsUpdateType::Ps) {
            std::lock_guard<std::mutex> lock(mutex);
            ps = name;
            changed.notify_all();
        }
    });
    p.SetRdsConstellationFunction([&](CoreRadioBuffer<complex_t>&, uint32_t) { ++constellations; });
    ASSERT_TRUE(p.Configure(kFs));
    p.SetRdsDecodingEnable(true);

    SignalGenerator gen(kFs);
    WfmStereoStation& station = AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.4);
    RdsEncoder encoder;
    encoder.ConfigureMpx(kFs, 0.0, 0.04);
    station.Multiplex().SetExtraMpx([&encoder](float* mpx, size_t n) { encoder.AddMpx(mpx, n); });
    const std::string expected = encoder.ExpectedPs();

    // Feed 3 s of signal, never more than the RDS queue can hold ahead of its thread.
    const uint32_t blockLength = demodtest::BlockLength(kFs);
    demodtest::WfmRun run;
    for (int b = 0; b < 60; ++b) {
        veltrix::testing::WaitUntil([&] { return p.GetRdsProcessor()->GetFilledCount() < 3; },
                                    std::chrono::seconds(30));
        demodtest::RunWfm(p, nullptr, gen, blockLength / kFs, blockLength, run);
    }
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return ps == expected; }))
        << "last programme service name: '" << ps << "', expected '" << expected << "'";
    EXPECT_GT(constellations.load(), 0);
    EXPECT_TRUE(run.lastStereo);
}

}  // namespace
