// Diversity combiner: the automatic estimate of phase and level difference between two tuners
// (synthetic streams with a known difference), the combination that turns tuner B into line
// with tuner A, the manual weight summing, cancelling or leaving out tuner B, and its integer
// arithmetic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "device/CoreRadioDeviceDiversity.h"
#include "testing/SignalMeasure.h"

namespace {

constexpr double kRate = 2'000'000.0;
constexpr uint64_t kCentre = 100'000'000;
constexpr int64_t kVfo = 100'100'000;
constexpr double kToneOffset = 100'350.0;  // near the VFO, inside the analysed window
constexpr uint32_t kBlock = 1000;

int16_t ToInt16(double x) {
    return static_cast<int16_t>(std::clamp(std::lround(x * 32767.0), -32768L, 32767L));
}

double CircularDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Two tuners receiving one carrier: B = A * gain * e^(-j phase), each with its own white noise.
class TwoTuners {
public:
    TwoTuners(double phaseDegrees, double gain, uint64_t seed = 7)
        : rotation_(std::polar(gain, -phaseDegrees * std::numbers::pi / 180.0)), random_(seed) {}

    // One block of both tuners as 16-bit I/Q arrays, and tuner A's clean signal (for reference).
    void Next(uint32_t count, std::vector<int16_t>& ai, std::vector<int16_t>& aq, std::vector<int16_t>& bi,
              std::vector<int16_t>& bq, std::vector<std::complex<float>>* reference = nullptr) {
        ai.resize(count);
        aq.resize(count);
        bi.resize(count);
        bq.resize(count);
        if (reference != nullptr) {
            reference->resize(count);
        }
        std::normal_distribution<double> noise(0.0, 1e-3);
        for (uint32_t k = 0; k < count; ++k, ++n_) {
            const double phase = 2.0 * std::numbers::pi * kToneOffset * static_cast<double>(n_) / kRate;
            const std::complex<double> a = std::polar(0.3, phase);
            const std::complex<double> b = a * rotation_;
            const std::complex<double> na(noise(random_), noise(random_));
            const std::complex<double> nb(noise(random_), noise(random_));
            ai[k] = ToInt16((a + na).real());
            aq[k] = ToInt16((a + na).imag());
            bi[k] = ToInt16((b + nb).real());
            bq[k] = ToInt16((b + nb).imag());
            if (reference != nullptr) {
                (*reference)[k] = std::complex<float>(static_cast<float>(ai[k]) / 32768.0f,
                                                      static_cast<float>(aq[k]) / 32768.0f);
            }
        }
    }

private:
    std::complex<double> rotation_;
    std::mt19937_64 random_;
    uint64_t n_ = 0;
};

void ConfigureAuto(CoreRadioDeviceDiversity& d) {
    d.Configure(kRate);
    d.SetCenterFrequency(kCentre);
    d.SetVfoFrequency(kVfo);
    d.SetBandwidth(24000);
    d.SetDiversityAutoMode(true);
}

TEST(DeviceDiversity, AutomaticEstimateFindsPhaseAndLevelDifference) {
    struct Case {
        double phase;  // degrees by which B lags A
        double gain;   // |B| / |A|
    };
    // Differences near 0 from both sides were averaged to about 180 degrees before the phase was
    // averaged as a unit vector.
    const Case cases[] = {{0.0, 1.0},  {-1.0, 0.8},  {1.5, 1.25},  {359.0, 1.0}, {45.0, 0.7},
                          {90.0, 1.0}, {180.0, 0.9}, {270.0, 1.6}, {200.0, 0.55}};
    for (const Case& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase) + " gain " + std::to_string(c.gain));
        CoreRadioDeviceDiversity d;
        ConfigureAuto(d);
        TwoTuners tuners(c.phase, c.gain);
        CoreRadioBuffer<complex_t> out;
        std::vector<int16_t> ai, aq, bi, bq;
        // One estimate per 1024 samples gathered (the rest of the block that completes them is
        // not used): one every second block of 1000.
        for (int block = 0; block < 60; ++block) {
            tuners.Next(kBlock, ai, aq, bi, bq);
            EXPECT_FALSE(d.Process(kBlock, ai.data(), aq.data(), 0, out));
            ASSERT_TRUE(d.Process(kBlock, bi.data(), bq.data(), 1, out));
        }
        EXPECT_EQ(d.GetUpdateCount(), CoreRadioDeviceDiversity::kMaxUpdateCount);
        const double expectedPhase = std::fmod(c.phase + 360.0, 360.0);
        EXPECT_LE(CircularDistance(d.GetAutoPhase(), expectedPhase), 3.0) << d.GetAutoPhase();
        EXPECT_NEAR(d.GetAutoAmplitude(), 1.0 / c.gain, 0.02 / c.gain);
        // The weight in use is the estimate within its limits (0 .. 359 degrees, 0 .. 2).
        EXPECT_LE(CircularDistance(d.GetPhase(), expectedPhase), 3.0) << d.GetPhase();
        EXPECT_NEAR(d.GetAmplitude(), std::min(1.0 / c.gain, 2.0), 0.02 / c.gain);
        out.Free();
    }
}

TEST(DeviceDiversity, CombinationTurnsTunerBIntoLineWithTunerA) {
    // B arrives half a turn out of phase: added unweighted it would cancel A.
    for (const double phase : {180.0, 90.0, 2.0}) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        CoreRadioDeviceDiversity d;
        ConfigureAuto(d);
        TwoTuners tuners(phase, 0.8);
        CoreRadioBuffer<complex_t> out;
        std::vector<int16_t> ai, aq, bi, bq;
        for (int block = 0; block < 40; ++block) {
            tuners.Next(kBlock, ai, aq, bi, bq);
            d.Process(kBlock, ai.data(), aq.data(), 0, out);
            d.Process(kBlock, bi.data(), bq.data(), 1, out);
        }
        // With the converged weight, out = A/2 + (w B)/2 = A.
        std::vector<std::complex<float>> combined;
        std::vector<std::complex<float>> reference;
        std::vector<std::complex<float>> blockReference;
        for (int block = 0; block < 16; ++block) {
            tuners.Next(kBlock, ai, aq, bi, bq, &blockReference);
            d.Process(kBlock, ai.data(), aq.data(), 0, out);
            ASSERT_TRUE(d.Process(kBlock, bi.data(), bq.data(), 1, out));
            ASSERT_EQ(out.length, kBlock);
            for (uint32_t k = 0; k < kBlock; ++k) {
                combined.emplace_back(out.data[k].re, out.data[k].im);
            }
            reference.insert(reference.end(), blockReference.begin(), blockReference.end());
        }
        const double a = veltrix::testing::ToneAmplitude(reference, kRate, kToneOffset);
        const double c = veltrix::testing::ToneAmplitude(combined, kRate, kToneOffset);
        EXPECT_NEAR(c / a, 1.0, 0.02);
        out.Free();
    }
}

// The pad's weight as a listener sets it: with B lagging A by p at level g, amplitude 1/g at phase
// p brings B into line (A/2 + A/2 = A), at p + 180 cancels it, and amplitude 0 leaves A/2 (-6 dB).
TEST(DeviceDiversity, ManualWeightSumsCancelsOrLeavesTunerAAlone) {
    struct Case {
        double lag;   // degrees by which B lags A
        double gain;  // |B| / |A|
    };
    for (const Case& c : {Case{60.0, 1.0}, Case{300.0, 0.8}, Case{135.0, 1.25}}) {
        SCOPED_TRACE("lag " + std::to_string(c.lag) + " gain " + std::to_string(c.gain));
        const auto tone = [&](float amplitude, float phase) {
            CoreRadioDeviceDiversity d;
            d.Configure(kRate);
            d.SetAmplitude(amplitude);
            d.SetPhase(phase);
            TwoTuners tuners(c.lag, c.gain);
            CoreRadioBuffer<complex_t> out;
            std::vector<int16_t> ai, aq, bi, bq;
            std::vector<std::complex<float>> combined;
            for (int block = 0; block < 16; ++block) {
                tuners.Next(kBlock, ai, aq, bi, bq);
                EXPECT_FALSE(d.Process(kBlock, ai.data(), aq.data(), 0, out));
                EXPECT_TRUE(d.Process(kBlock, bi.data(), bq.data(), 1, out));
                for (uint32_t k = 0; k < out.length; ++k) {
                    combined.emplace_back(out.data[k].re, out.data[k].im);
                }
            }
            out.Free();
            return veltrix::testing::ToneLevelDb(combined, kRate, kToneOffset);
        };
        const auto amplitude = static_cast<float>(1.0 / c.gain);
        const double inLine = tone(amplitude, static_cast<float>(c.lag));
        const double opposite = tone(amplitude, static_cast<float>(std::fmod(c.lag + 180.0, 360.0)));
        const double alone = tone(0.0f, static_cast<float>(c.lag));
        EXPECT_NEAR(inLine, 20.0 * std::log10(0.3), 0.1);  // tuner A's level
        EXPECT_LE(opposite - inLine, -20.0);
        EXPECT_NEAR(alone - inLine, -6.0, 0.1);
    }
}

// The manual weight in 16-bit arithmetic: out = (A >> 1) + ((w B) >> 15) with
// wc = amplitude cos(phase) 16383 and ws = amplitude sin(phase) 16363 truncated.
TEST(DeviceDiversity, ManualWeightLimitsAndIntegerCombination) {
    struct Case {
        float amplitude;
        float phase;
        float usedAmplitude;
        float usedPhase;
        int32_t wc;
        int32_t ws;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, 0.0f, 16383, 0},     {0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
        {1.0f, 90.0f, 1.0f, 90.0f, 0, 16363},   {1.0f, 400.0f, 1.0f, 359.0f, 16380, -285},
        {3.0f, -5.0f, 2.0f, 0.0f, 32766, 0},    {-1.0f, 180.0f, 0.0f, 180.0f, 0, 0},
        {0.5f, 180.0f, 0.5f, 180.0f, -8191, 0},
    };
    const int16_t aI[] = {1000, -2000, 32767, -32768, 7, 0};
    const int16_t aQ[] = {-300, 4000, -32768, 32767, -7, 1};
    const int16_t bI[] = {500, 12000, -32768, 32767, 3, -1};
    const int16_t bQ[] = {-12000, 250, 32767, 100, -3, 1};
    constexpr uint32_t n = 6;

    for (const Case& c : cases) {
        SCOPED_TRACE("amplitude " + std::to_string(c.amplitude) + " phase " + std::to_string(c.phase));
        CoreRadioDeviceDiversity d;
        d.Configure(kRate);
        d.SetAmplitude(c.amplitude);
        d.SetPhase(c.phase);
        std::vector<int16_t> ai(aI, aI + n), aq(aQ, aQ + n), bi(bI, bI + n), bq(bQ, bQ + n);
        CoreRadioBuffer<complex_t> out;
        EXPECT_FALSE(d.Process(n, ai.data(), aq.data(), 0, out));
        ASSERT_TRUE(d.Process(n, bi.data(), bq.data(), 1, out));
        EXPECT_EQ(d.GetAmplitude(), c.usedAmplitude);
        EXPECT_EQ(d.GetPhase(), c.usedPhase);
        ASSERT_EQ(out.length, n);
        for (uint32_t k = 0; k < n; ++k) {
            const auto wrap = [](int32_t v) { return static_cast<int16_t>(v); };
            const int16_t s1 = wrap((c.wc * bI[k]) >> 15);
            const int16_t s2 = wrap((c.ws * bQ[k]) >> 15);
            const int16_t r1 = wrap((c.ws * bI[k]) >> 15);
            const int16_t r2 = wrap((c.wc * bQ[k]) >> 15);
            const int16_t i = wrap((aI[k] >> 1) + wrap(s1 - s2));
            const int16_t q = wrap((aQ[k] >> 1) + wrap(r1 + r2));
            EXPECT_EQ(out.data[k].re, static_cast<float>(i) / 32768.0f) << k;
            EXPECT_EQ(out.data[k].im, static_cast<float>(q) / 32768.0f) << k;
        }
        out.Free();
    }
}

TEST(DeviceDiversity, TunerBWithoutItsTunerABlockGivesNoOutput) {
    CoreRadioDeviceDiversity d;
    d.Configure(kRate);
    d.SetAmplitude(1.0f);
    std::vector<int16_t> i(8, 100), q(8, -100);
    CoreRadioBuffer<complex_t> out;
    EXPECT_FALSE(d.Process(8, i.data(), q.data(), 1, out));
    // A tuner-A block of another length does not pair with it either.
    EXPECT_FALSE(d.Process(8, i.data(), q.data(), 0, out));
    std::vector<int16_t> bi(4, 1), bq(4, 1);
    EXPECT_FALSE(d.Process(4, bi.data(), bq.data(), 1, out));
    EXPECT_EQ(out.length, 0u);
    // Reset forgets a pending tuner-A block.
    EXPECT_FALSE(d.Process(8, i.data(), q.data(), 0, out));
    d.Reset();
    EXPECT_FALSE(d.Process(8, bi.data(), bq.data(), 1, out));
    out.Free();
}

TEST(DeviceDiversity, AnalysedWindowFollowsTheVfo) {
    struct Case {
        int64_t vfoOffset;
        uint32_t bandwidth;
        uint32_t bin;
        uint32_t halfWidth;
    };
    const Case cases[] = {
        {-100'000, 24000, 461, 3}, {100'000, 24000, 563, 3},  {0, 200'000, 512, 25},
        {-990'000, 24000, 5, 3},   {-1'000'000, 24000, 0, 0}, {990'000, 200'000, 1019, 4},
    };
    for (const Case& c : cases) {
        CoreRadioDeviceDiversity d;
        d.Configure(kRate);
        d.SetCenterFrequency(kCentre);
        d.SetVfoFrequency(static_cast<int64_t>(kCentre) + c.vfoOffset);
        d.SetBandwidth(c.bandwidth);
        EXPECT_EQ(d.GetVfoBin(), c.bin) << c.vfoOffset;
        EXPECT_EQ(d.GetHalfWidth(), c.halfWidth) << c.vfoOffset;
    }
}

TEST(DeviceDiversity, ResetRestartsTheAveraging) {
    CoreRadioDeviceDiversity d;
    ConfigureAuto(d);
    CoreRadioBuffer<complex_t> out;
    std::vector<int16_t> ai, aq, bi, bq;
    TwoTuners first(30.0, 1.0);
    for (int block = 0; block < 20; ++block) {
        first.Next(kBlock, ai, aq, bi, bq);
        d.Process(kBlock, ai.data(), aq.data(), 0, out);
        d.Process(kBlock, bi.data(), bq.data(), 1, out);
    }
    EXPECT_LE(CircularDistance(d.GetAutoPhase(), 30.0), 3.0);
    // After Reset the first new estimate replaces the average whole.
    d.Reset();
    EXPECT_EQ(d.GetUpdateCount(), 0);
    TwoTuners second(300.0, 0.5, 11);
    for (int block = 0; block < 3 && d.GetUpdateCount() == 0; ++block) {
        second.Next(kBlock, ai, aq, bi, bq);
        d.Process(kBlock, ai.data(), aq.data(), 0, out);
        d.Process(kBlock, bi.data(), bq.data(), 1, out);
    }
    ASSERT_EQ(d.GetUpdateCount(), 1);
    EXPECT_LE(CircularDistance(d.GetAutoPhase(), 300.0), 3.0);
    EXPECT_NEAR(d.GetAutoAmplitude(), 2.0, 0.05);
    out.Free();
}

}  // namespace
