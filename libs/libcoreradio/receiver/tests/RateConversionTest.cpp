#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include "dsp/CoreRadioFirDecim.h"
#include "dsp/CoreRadioFirDecimCascade.h"
#include "receiver/CoreRadioFirDecimatorComplex.h"
#include "receiver/CoreRadioNarrowbandNoiseBlanker.h"
#include "receiver/CoreRadioResampler.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

namespace {

using veltrix::testing::AmplitudeToDb;
using veltrix::testing::cfloat;

std::vector<complex_t> ComplexTone(double rate, double hz, double amplitude, size_t count) {
    veltrix::testing::SignalGenerator gen(rate);
    gen.AddCarrier(hz, amplitude);
    return gen.GenerateComplexT(count);
}

std::vector<float> RealTone(double rate, double hz, double amplitude, size_t count) {
    std::vector<float> x(count);
    for (size_t n = 0; n < count; ++n) {
        x[n] = static_cast<float>(amplitude *
                                  std::cos(veltrix::testing::kTwoPi * hz * static_cast<double>(n) / rate));
    }
    return x;
}

// ---- complex FIR decimator ----------------------------------------------------------------------

TEST(FirDecimatorComplexTest, StageDesignAndDelayLine) {
    CoreRadioFirDecimatorComplex decimator;
    ASSERT_TRUE(decimator.Configure(62500.0, 1, 301, 0.24f));
    ASSERT_EQ(decimator.GetStageCount(), 1u);
    EXPECT_DOUBLE_EQ(decimator.GetOutputRate(), 31250.0);
    EXPECT_EQ(decimator.GetStage(0).GetTapCount(), 301u);

    const std::vector<float> h = CoreRadioFirDecimatorComplex::StageCoefficients(301, 0.24f);
    ASSERT_EQ(h.size(), 301u);
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 1.0, 1e-5);
    for (size_t j = 0; j < h.size(); ++j) {
        EXPECT_NEAR(h[j], h[h.size() - 1 - j], 1e-6 * h[150]) << j;
        EXPECT_LE(std::fabs(h[j]), h[150]) << j;
    }

    // Stages 0 leave the cascade empty and blocks unchanged; out-of-range values are refused.
    EXPECT_TRUE(decimator.Configure(62500.0, 0, 301, 0.24f));
    EXPECT_EQ(decimator.GetStageCount(), 0u);
    std::vector<complex_t> x = ComplexTone(62500.0, 1000.0, 0.5, 64);
    const std::vector<complex_t> original = x;
    CoreRadioBuffer<complex_t> block{x.data(), x.size()};
    EXPECT_EQ(decimator.Execute(block), 64u);
    EXPECT_EQ(0, std::memcmp(x.data(), original.data(), x.size() * sizeof(complex_t)));
    EXPECT_FALSE(decimator.Configure(62500.0, 17, 301, 0.24f));
    EXPECT_FALSE(decimator.Configure(62500.0, 1, 301, 0.0f));
    EXPECT_FALSE(decimator.Configure(62500.0, 1, 0, 0.24f));
    EXPECT_EQ(decimator.GetStageCount(), 0u);
}

// The two designs a decimator is configured with: the windowed-sinc stage of 301 taps at 0.24 and
// the half-band stage the receiver runs.
bool ConfigureDesign(CoreRadioFirDecimatorComplex& decimator, bool halfBand, double rate) {
    return halfBand ? decimator.ConfigureHalfBand(rate, 1) : decimator.Configure(rate, 1, 301, 0.24f);
}

TEST(FirDecimatorComplexTest, HalvesBlocksInPlaceAndIgnoresBlockBoundaries) {
    const std::vector<complex_t> input = ComplexTone(62500.0, 3000.0, 0.7, 3128 * 4);
    for (bool halfBand : {false, true}) {
        SCOPED_TRACE(halfBand ? "half-band" : "301 taps");
        CoreRadioFirDecimatorComplex whole;
        ASSERT_TRUE(ConfigureDesign(whole, halfBand, 62500.0));
        EXPECT_EQ(whole.GetStage(0).IsHalfBand(), halfBand);
        std::vector<complex_t> a = input;
        CoreRadioBuffer<complex_t> all{a.data(), a.size()};
        ASSERT_EQ(whole.Execute(all), a.size() / 2);

        // The same stream in blocks of 3128 samples (and a few odd short ones): each yields half
        // its length, and the joined output is the same sample for sample.
        CoreRadioFirDecimatorComplex blocked;
        ASSERT_TRUE(ConfigureDesign(blocked, halfBand, 62500.0));
        std::vector<complex_t> b = input;
        std::vector<complex_t> joined;
        const size_t lengths[] = {2, 3128, 6, 3128, 3128, 3120};
        size_t start = 0;
        for (size_t length : lengths) {
            CoreRadioBuffer<complex_t> block{b.data() + start, length};
            const uint64_t n = blocked.Execute(block);
            ASSERT_EQ(n, length / 2);
            joined.insert(joined.end(), block.data, block.data + n);
            start += length;
        }
        ASSERT_EQ(start, b.size());
        ASSERT_EQ(joined.size(), a.size() / 2);
        for (size_t i = 0; i < joined.size(); ++i) {
            ASSERT_FLOAT_EQ(joined[i].re, a[i].re) << i;
            ASSERT_FLOAT_EQ(joined[i].im, a[i].im) << i;
        }
    }
}

// The half-band stage through its two phases and through the plain form: the same outputs (to the
// rounding of another summation order), so the skipped taps were zero and each phase meets the
// right samples. Both run as cascades over the same stream, cut into blocks of the lengths below
// (odd ones leave their last sample unconsumed, in both forms alike), decimated in place or from
// an input buffer that is filled with other samples as soon as each block is done, as a shared
// buffer handed back to its producer would be.
TEST(FirDecimatorComplexTest, HalfBandPhasesGiveThePlainFiltersOutputs) {
    const std::vector<float> h = CoreRadioFirDecimatorComplex::HalfBandCoefficients();
    ASSERT_EQ(h.size(), CoreRadioFirDecimatorComplex::kHalfBandTaps);
    // The same taps with one zero tap nudged: no longer a half-band, so summed straight; the
    // nudge is far below what a float output can show.
    std::vector<float> nudged = h;
    nudged[1] = 1e-30f;

    veltrix::testing::SignalGenerator gen(250000.0);
    gen.AddCarrier(7000.0, 0.5);
    gen.AddCarrier(-21000.0, 0.3);
    gen.AddCarrier(96000.0, 0.3);
    gen.AddNoise(-20.0);
    const std::vector<complex_t> x = gen.GenerateComplexT(90000);

    struct Case {
        uint32_t stages;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {1, {1000, 1000, 1000, 1000, 1000, 1}},     {1, {3128, 3128, 2, 6, 3128, 37, 4095}},
        {2, {4096, 4095, 1000, 37, 4096, 1, 2, 3}}, {2, {65536, 4096}},
        {3, {25008, 25008, 3128, 37, 4096}},
    };
    for (const Case& c : cases) {
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << c.stages << " stages, " << c.lengths.size() << " blocks from "
                         << c.lengths.front() << (inPlace ? ", in place" : ", out of place"));
            CoreRadioFirDecimCascade<complex_t> phases;
            CoreRadioFirDecimCascade<complex_t> plain;
            ASSERT_TRUE(phases.Configure(250000.0, c.stages, h));
            ASSERT_TRUE(plain.Configure(250000.0, c.stages, nudged));
            ASSERT_TRUE(phases.GetStage(0).IsHalfBand());
            ASSERT_FALSE(plain.GetStage(0).IsHalfBand());
            // The producer's buffer, refilled for every block, and the room the outputs go to.
            std::vector<complex_t> buffer(x.size());
            std::vector<complex_t> out(x.size());
            size_t start = 0;
            size_t produced = 0;
            for (size_t length : c.lengths) {
                ASSERT_LE(start + length, x.size());
                const auto first = x.begin() + static_cast<std::ptrdiff_t>(start);
                std::copy(first, first + static_cast<std::ptrdiff_t>(length), buffer.begin());
                std::vector<complex_t> reference(first, first + static_cast<std::ptrdiff_t>(length));
                complex_t* target = inPlace ? buffer.data() : out.data();
                const uint64_t a = phases.Execute(buffer.data(), length, target);
                const uint64_t b = plain.Execute(reference.data(), length, reference.data());
                ASSERT_EQ(a, b);
                for (uint64_t i = 0; i < a; ++i) {
                    ASSERT_NEAR(target[i].re, reference[i].re, 1e-6f) << produced + i;
                    ASSERT_NEAR(target[i].im, reference[i].im, 1e-6f) << produced + i;
                }
                std::fill(buffer.begin(), buffer.end(), complex_t{-7.0f, 7.0f});
                start += length;
                produced += a;
            }
        }
    }
}

// The half-band stage against the 301-tap stage it replaces, from the taps' frequency responses:
// over the band the receiver keeps (to 0.227 of the input rate) its ripple is no larger and the
// rejection of every frequency that would alias into that band no smaller.
TEST(FirDecimatorComplexTest, HalfBandHoldsTheFiguresOfThe301TapStage) {
    const auto response = [](const std::vector<float>& h, double f) {
        std::complex<double> sum = 0.0;
        for (size_t j = 0; j < h.size(); ++j) {
            sum += static_cast<double>(h[j]) *
                   std::polar(1.0, -veltrix::testing::kTwoPi * f * static_cast<double>(j));
        }
        return std::abs(sum);
    };
    const auto figures = [&](const std::vector<float>& h, double passEdge) {
        double ripple = 0.0;
        double rejection = 1e9;
        constexpr int kSteps = 400;
        for (int i = 0; i <= kSteps; ++i) {
            ripple = std::max(ripple, std::fabs(AmplitudeToDb(response(h, passEdge * i / kSteps))));
            const double alias = (0.5 - passEdge) + passEdge * i / kSteps;
            rejection = std::min(rejection, -AmplitudeToDb(response(h, alias)));
        }
        return std::pair<double, double>{ripple, rejection};
    };
    const std::vector<float> old = CoreRadioFirDecimatorComplex::StageCoefficients(301, 0.24f);
    const std::vector<float> halfBand = CoreRadioFirDecimatorComplex::HalfBandCoefficients();
    const auto [oldRipple, oldRejection] = figures(old, 0.227);
    EXPECT_GT(oldRejection, 115.0);  // the figures held to
    EXPECT_LT(oldRipple, 1e-4);
    for (double passEdge : {0.05, 0.1, 0.2, 0.227}) {
        SCOPED_TRACE(passEdge);
        const auto [ripple, rejection] = figures(halfBand, passEdge);
        EXPECT_LE(ripple, oldRipple);
        EXPECT_GE(rejection, oldRejection);
    }
    // Half-band: -6 dB at a quarter of the rate, and the zero taps exactly zero.
    EXPECT_NEAR(AmplitudeToDb(response(halfBand, 0.25)), -6.02, 0.01);
    const size_t centre = halfBand.size() / 2;
    for (size_t k = 2; k <= centre; k += 2) {
        ASSERT_EQ(halfBand[centre + k], 0.0f) << k;
        ASSERT_EQ(halfBand[centre - k], 0.0f) << k;
    }
}

TEST(FirDecimatorComplexTest, PassesTheLowerBandAndRejectsWhatWouldAlias) {
    struct Case {
        double fraction;   // tone frequency / input rate (negative: below the centre)
        double maxLossDb;  // pass band: largest loss
        double minRejectDb;
    };
    const Case cases[] = {
        {0.05, 0.01, 0.0}, {-0.15, 0.01, 0.0},  {0.2, 0.05, 0.0},    // pass band
        {0.3, 0.0, 100.0}, {-0.35, 0.0, 100.0}, {0.45, 0.0, 100.0},  // would alias into the output
    };
    const double rate = 62500.0;
    for (const bool halfBand : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(halfBand ? "half-band" : "301 taps");
            CoreRadioFirDecimatorComplex decimator;
            ASSERT_TRUE(ConfigureDesign(decimator, halfBand, rate));
            std::vector<complex_t> x = ComplexTone(rate, c.fraction * rate, 0.5, 62500);
            CoreRadioBuffer<complex_t> block{x.data(), x.size()};
            const uint64_t n = decimator.Execute(block);
            const auto y =
                veltrix::testing::ToStdComplex(std::span<const complex_t>(x.data() + 1000, n - 1000));
            // Where the tone lands at the output rate.
            double out = std::remainder(c.fraction * rate, rate / 2.0);
            const double gainDb = AmplitudeToDb(veltrix::testing::ToneAmplitude(y, rate / 2.0, out) / 0.5);
            if (c.minRejectDb > 0.0) {
                EXPECT_LT(gainDb, -c.minRejectDb) << c.fraction;
            } else {
                EXPECT_NEAR(gainDb, 0.0, c.maxLossDb) << c.fraction;
            }
        }
    }
}

// ---- resampler ------------------------------------------------------------------------------------

TEST(ResamplerTest, RefusesUnusableSettingsAndDoesNothingUnconfigured) {
    CoreRadioResampler resampler;
    std::vector<float> input(100, 0.5f);
    CoreRadioBuffer<float> in{input.data(), input.size()};
    CoreRadioBuffer<float> out;
    EXPECT_EQ(resampler.Execute(in, out, 0), 0u);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_EQ(out.length, 0u);

    struct Case {
        double in, out;
        uint32_t channels;
    };
    const Case refused[] = {{0.0, 48000.0, 1},      {48000.0, -1.0, 1}, {NAN, 48000.0, 1},
                            {48000.0, INFINITY, 1}, {1e6, 100.0, 1},    {48000.0, 44100.0, 3}};
    for (const Case& c : refused) {
        EXPECT_EQ(resampler.Configure(c.in, c.out, 3128, c.channels), 0u) << c.in << " " << c.out;
        EXPECT_FALSE(resampler.IsConfigured());
        EXPECT_EQ(resampler.Execute(in, out, 0), 0u);
    }
    // The stated maximum output covers the ratio.
    const uint32_t maxOut = resampler.Configure(31250.0, 48000.0, 1564);
    EXPECT_GE(maxOut, static_cast<uint32_t>(std::ceil(1564.0 * 48000.0 / 31250.0)));
    EXPECT_TRUE(resampler.IsConfigured());
    out.Free();
}

TEST(ResamplerTest, ConvertsToneStreamsBetweenRates) {
    struct Case {
        double in, out, tone;
        uint32_t block;
        double passbandHz = 0.0;
    };
    const Case cases[] = {
        {31250.0, 48000.0, 1000.0, 1564},            // mono modes after the extra stage
        {62500.0, 48000.0, 15000.0, 3126},           // WFM audio
        {62500.0, 48000.0, 15000.0, 3126, 16500.0},  // WFM audio, pass band ending above it
        {48000.0, 48000.0, 440.0, 2400},
        {250000.0, 48000.0, 12345.0, 12504},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in << " -> " << c.out << " pass band " << c.passbandHz);
        CoreRadioResampler resampler;
        ASSERT_GT(resampler.Configure(c.in, c.out, c.block, 1, c.passbandHz), 0u);
        const size_t blocks = static_cast<size_t>(std::ceil(2.0 * c.in / c.block));
        const std::vector<float> x = RealTone(c.in, c.tone, 0.25, blocks * c.block);
        std::vector<float> y;
        CoreRadioBuffer<float> out;
        for (size_t b = 0; b < blocks; ++b) {
            // count 0: the whole input buffer.
            CoreRadioBuffer<float> in{const_cast<float*>(x.data()) + b * c.block, c.block};
            const uint32_t m = resampler.Execute(in, out, 0);
            ASSERT_LE(m, out.length);
            y.insert(y.end(), out.data, out.data + m);
        }
        out.Free();
        // Over the stream the count follows the ratio, less the converter's delay (about 25 ms at
        // the most).
        const double expected = static_cast<double>(x.size()) * c.out / c.in;
        EXPECT_LE(static_cast<double>(y.size()), expected + 1.0) << c.in;
        EXPECT_GE(static_cast<double>(y.size()), expected - 0.03 * c.out) << c.in;
        EXPECT_NEAR(static_cast<double>(y.size()) + resampler.GetDelay(), expected, 2.0) << c.in;

        const auto settled = veltrix::testing::SkipSeconds(y, c.out, 0.2);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, c.out, 10.0, c.out / 2), c.tone, 0.01)
            << c.in;
        EXPECT_NEAR(veltrix::testing::ToneAmplitude(settled, c.out, c.tone), 0.25, 0.25 * 0.01) << c.in;
        const auto report = veltrix::testing::ToneSnr(settled, c.out, {.toneHz = c.tone});
        EXPECT_GT(report.snrDb, 80.0) << c.in;
    }
}

TEST(ResamplerTest, RejectsWhatLiesAboveTheNewNyquistFrequency) {
    // 26 kHz at 62.5 kHz has no place at 48 kHz: without the filter it would alias to 22 kHz. A
    // narrower pass band keeps the same rejection; the band asked for is held within its limits.
    struct Case {
        double passbandHz, expectedHz;
    };
    const Case cases[] = {{0.0, 22800.0}, {16500.0, 16500.0}, {40000.0, 22800.0}, {100.0, 12000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pass band " << c.passbandHz);
        CoreRadioResampler resampler;
        ASSERT_GT(resampler.Configure(62500.0, 48000.0, 3126, 1, c.passbandHz), 0u);
        EXPECT_NEAR(resampler.GetPassbandHz(), c.expectedHz, 1e-6);
        const std::vector<float> x = RealTone(62500.0, 26000.0, 0.5, 62500);
        CoreRadioBuffer<float> out;
        std::vector<float> y;
        for (size_t start = 0; start + 3126 <= x.size(); start += 3126) {
            const uint32_t m = resampler.Execute(x.data() + start, 3126, out);
            y.insert(y.end(), out.data, out.data + m);
        }
        out.Free();
        const auto settled = veltrix::testing::SkipSeconds(y, 48000.0, 0.2);
        EXPECT_LT(AmplitudeToDb(veltrix::testing::ToneAmplitude(settled, 48000.0, 22000.0) / 0.5), -100.0);
    }
}

TEST(ResamplerTest, ComplexStreamsKeepTheSignOfTheirFrequencies) {
    for (const double tone : {3000.0, -7000.0}) {
        CoreRadioResampler resampler;
        ASSERT_GT(resampler.Configure(31250.0, 24000.0, 1564, 2), 0u);
        EXPECT_EQ(resampler.GetChannelCount(), 2u);
        const std::vector<complex_t> x = ComplexTone(31250.0, tone, 0.3, 1564 * 40);
        CoreRadioBuffer<complex_t> out;
        std::vector<complex_t> y;
        for (size_t start = 0; start < x.size(); start += 1564) {
            const uint32_t m = resampler.ExecuteComplex(x.data() + start, 1564, out);
            y.insert(y.end(), out.data, out.data + m);
        }
        out.Free();
        // A single-channel call on a two-channel stream does nothing.
        CoreRadioBuffer<float> realOut;
        EXPECT_EQ(resampler.Execute(reinterpret_cast<const float*>(x.data()), 100, realOut), 0u);

        ASSERT_GT(y.size(), 24000u);
        const std::span<const complex_t> settled(y.data() + 4800, y.size() - 4800);
        EXPECT_NEAR(veltrix::testing::FindToneFrequency(settled, 24000.0), tone, 0.01);
        EXPECT_NEAR(veltrix::testing::ToneLevelDb(settled, 24000.0, tone), AmplitudeToDb(0.3), 0.05);
        EXPECT_LT(veltrix::testing::ToneLevelDb(settled, 24000.0, -tone), AmplitudeToDb(0.3) - 100.0);
    }
}

// ---- narrowband blanker ---------------------------------------------------------------------------

TEST(NarrowbandNoiseBlankerTest, ImpulseSilencesFourOutputsTwoSamplesLate) {
    CoreRadioNarrowbandNoiseBlanker blanker;
    blanker.Reset(31250.0);
    std::vector<complex_t> x = ComplexTone(31250.0, 500.0, 0.01, 4000);
    const size_t k = 2000;
    x[k] = complex_t{5.0f, 0.0f};
    const std::vector<complex_t> input = x;
    // Two blocks, the impulse near the start of the second.
    blanker.Execute(x.data(), 1999, 0.4731513f);
    blanker.Execute(x.data() + 1999, 2001, 0.4731513f);
    for (size_t j = 2; j < x.size(); ++j) {
        if (j >= k && j <= k + 3) {
            EXPECT_EQ(x[j].re, 0.0f) << j;
            EXPECT_EQ(x[j].im, 0.0f) << j;
        } else {
            EXPECT_EQ(x[j].re, input[j - 2].re) << j;
            EXPECT_EQ(x[j].im, input[j - 2].im) << j;
        }
    }
}

TEST(NarrowbandNoiseBlankerTest, ThresholdScaleAndSamplesThatAreNotNumbers) {
    EXPECT_FLOAT_EQ(CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(200), 1.0f);
    EXPECT_NEAR(CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(0), std::pow(10.0, -130.0 / 20.0),
                1e-12);
    EXPECT_NEAR(CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(100), std::pow(10.0, -65.0 / 20.0),
                1e-9);
    EXPECT_FLOAT_EQ(CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(1000), 1.0f);

    // A sample that is not a number is blanked and does not spoil the average for later samples.
    CoreRadioNarrowbandNoiseBlanker blanker;
    blanker.Reset(31250.0);
    std::vector<complex_t> x = ComplexTone(31250.0, 500.0, 0.01, 2000);
    x[100] = complex_t{NAN, NAN};
    const std::vector<complex_t> input = x;
    blanker.Execute(x.data(), static_cast<uint32_t>(x.size()), 0.4731513f);
    EXPECT_TRUE(std::isfinite(blanker.GetAverage()));
    for (size_t j = 0; j < x.size(); ++j) {
        EXPECT_TRUE(std::isfinite(x[j].re) && std::isfinite(x[j].im)) << j;
    }
    EXPECT_EQ(x[1500].re, input[1498].re);
}

}  // namespace
