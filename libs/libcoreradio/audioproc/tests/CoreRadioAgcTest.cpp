#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "audioproc/CoreRadioAgc.h"

namespace {

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 2400;  // 50 ms

// Runs the AGC over the signal in blocks of kBlock samples; returns the output.
std::vector<float> Process(CoreRadioAgc& agc, std::vector<float> x) {
    for (size_t pos = 0; pos < x.size(); pos += kBlock) {
        CoreRadioBuffer<float> b{x.data() + pos, std::min(kBlock, x.size() - pos)};
        agc.Execute(b);
    }
    return x;
}

// A 1 kHz square wave: its magnitude is constant, so the AGC's level follows the gain exactly.
std::vector<float> Square(double amplitude, size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(((i / 24) % 2 == 0) ? amplitude : -amplitude);
    }
    return x;
}

std::vector<float> Sine(double amplitude, size_t n, double freq = 1000.0) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * i / kRate));
    }
    return x;
}

double PeakDb(const std::vector<float>& y, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::fabs(y[i]));
    }
    return 20.0 * std::log10(peak);
}

size_t Samples(double ms) {
    return static_cast<size_t>(std::llround(ms / 1000.0 * kRate));
}

struct TimingCase {
    const char* name;
    float attackMs;
    float releaseMs;
    double stepDb;  // input step after the AGC has settled
};

class AgcTiming : public ::testing::TestWithParam<TimingCase> {};

// Starts settled (the input is at the reference with unity gain), steps the input by +-30 dB and
// checks that the log-domain error has shrunk to a tenth after one time constant (attack for a
// step up, release for a step down) and that the output level ends at the set point.
TEST_P(AgcTiming, StepSettlesWithTheConfiguredTimeConstant) {
    const TimingCase& c = GetParam();
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    ASSERT_TRUE(agc.SetAttack(c.attackMs));
    ASSERT_TRUE(agc.SetRelease(c.releaseMs));
    const double ref = agc.GetRefLevel();
    const double setPointDb = 20.0 * ref - 120.0;  // output = 10^r * 1e-6

    const double tau = c.stepDb > 0 ? c.attackMs : c.releaseMs;
    const size_t before = Samples(100);
    const size_t after = Samples(6 * tau);
    std::vector<float> x = Square(std::pow(10.0, ref), before);
    std::vector<float> loud = Square(std::pow(10.0, ref + c.stepDb / 20.0), after);
    x.insert(x.end(), loud.begin(), loud.end());
    std::vector<float> y = Process(agc, x);

    // Settled before the step: output at the set point.
    EXPECT_NEAR(PeakDb(y, before - 100, before), setPointDb, 0.01);
    // One time constant after the step the error is a tenth of the step.
    const size_t atTau = before + Samples(tau);
    const double errorAtTau = 20.0 * std::log10(std::fabs(y[atTau])) - setPointDb;
    EXPECT_NEAR(errorAtTau / c.stepDb, 0.1, 0.01) << "error at one time constant " << errorAtTau << " dB";
    // Two time constants: a hundredth.
    const size_t at2Tau = before + Samples(2 * tau);
    const double errorAt2Tau = 20.0 * std::log10(std::fabs(y[at2Tau])) - setPointDb;
    EXPECT_NEAR(errorAt2Tau / c.stepDb, 0.01, 0.002);
    // Settled at the end.
    EXPECT_NEAR(PeakDb(y, y.size() - 100, y.size()), setPointDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Steps, AgcTiming,
                         ::testing::Values(TimingCase{"default_attack_up", 5.0f, 2000.0f, 30.0},
                                           TimingCase{"default_release_down", 5.0f, 2000.0f, -30.0},
                                           TimingCase{"slow_attack_up", 50.0f, 2000.0f, 30.0},
                                           TimingCase{"fast_release_down", 5.0f, 200.0f, -30.0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A tone that steps up and then down by 30 dB comes back to the set point each time; the AGC
// follows the tone's peaks, so its peaks settle close to the reference level.
TEST(Agc, ToneSettlesToSetPointAfterStepsUpAndDown) {
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    agc.SetRefLevel(60);
    const double setPointDb = 20.0 * agc.GetRefLevel() - 120.0;

    const double quiet = 1.0e-3;
    const double loud = quiet * std::pow(10.0, 30.0 / 20.0);
    const size_t phase = Samples(12000);  // six release time constants
    std::vector<float> x = Sine(quiet, phase);
    std::vector<float> up = Sine(loud, Samples(200));
    std::vector<float> down = Sine(quiet, phase);
    x.insert(x.end(), up.begin(), up.end());
    x.insert(x.end(), down.begin(), down.end());
    std::vector<float> y = Process(agc, x);

    const size_t endQuiet = phase;
    const size_t endLoud = phase + up.size();
    EXPECT_NEAR(PeakDb(y, endQuiet - Samples(20), endQuiet), setPointDb, 1.0);
    // 30 dB over the reference right after the step, pulled down within 20 attack time constants.
    EXPECT_GT(PeakDb(y, endQuiet, endQuiet + Samples(1)), setPointDb + 20.0);
    EXPECT_NEAR(PeakDb(y, endLoud - Samples(20), endLoud), setPointDb, 1.0);
    EXPECT_NEAR(PeakDb(y, y.size() - Samples(20), y.size()), setPointDb, 1.0);
}

// With a hold time the gain stays put after the level drops, then rises.
TEST(Agc, HoldDelaysTheRelease) {
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    ASSERT_TRUE(agc.SetHold(100.0f));
    const double ref = agc.GetRefLevel();
    std::vector<float> x = Square(std::pow(10.0, ref + 1.0), Samples(100));
    Process(agc, x);
    const float settled = agc.GetGainExponent();
    EXPECT_NEAR(settled, -1.0f, 1e-3f);

    std::vector<float> quiet = Square(std::pow(10.0, ref - 1.0), Samples(99));
    Process(agc, quiet);
    EXPECT_EQ(agc.GetGainExponent(), settled);
    quiet = Square(std::pow(10.0, ref - 1.0), Samples(2));
    Process(agc, quiet);
    EXPECT_GT(agc.GetGainExponent(), settled);
}

// Silence drives the gain up to the maximum exponent and no further.
TEST(Agc, GainStopsAtMaximum) {
    for (float maxGain : {8.5f, 3.0f}) {
        CoreRadioAgc agc;
        ASSERT_TRUE(agc.Configure(kRate));
        ASSERT_TRUE(agc.SetMaxGain(maxGain));
        std::vector<float> y = Process(agc, std::vector<float>(Samples(2000), 0.0f));
        EXPECT_FLOAT_EQ(agc.GetGainExponent(), maxGain);
        // A small signal now comes out amplified by exactly 10^max.
        std::vector<float> one{1.0e-9f};
        y = Process(agc, one);
        EXPECT_NEAR(y[0], 1.0e-9 * std::pow(10.0, maxGain) * 1e-6, 1e-9 * std::pow(10.0, maxGain) * 1e-12);
    }
}

// A maximum exponent whose gain does not fit a float (10^1000) is held at the limit, so silence
// followed by a small signal still gives finite audio.
TEST(Agc, HugeMaximumGainIsHeldAtTheLimit) {
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    ASSERT_TRUE(agc.SetMaxGain(1000.0f));
    EXPECT_EQ(agc.GetMaxGain(), CoreRadioAgc::kMaxGainExponentLimit);
    Process(agc, std::vector<float>(Samples(2000), 0.0f));
    std::vector<float> y = Process(agc, Sine(1.0e-9, Samples(20)));
    for (size_t i = 0; i < y.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << i;
    }
}

TEST(Agc, ReferenceLevelSetting) {
    CoreRadioAgc agc;
    EXPECT_FLOAT_EQ(agc.GetRefLevel(), 0.95f);
    agc.SetRefLevel(20);
    EXPECT_FLOAT_EQ(agc.GetRefLevel(), 0.0f);
    agc.SetRefLevel(60);
    EXPECT_NEAR(agc.GetRefLevel(), std::log10(2.0), 1e-6);
    agc.SetRefLevel(0);  // below 20: a ratio of 0.5, not a wrapped unsigned value
    EXPECT_NEAR(agc.GetRefLevel(), std::log10(0.5), 1e-6);
}

// Re-setting a time to its current value keeps the gain; a new value resets it at the next block.
TEST(Agc, OnlyChangedSettingsResetTheGain) {
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    Process(agc, Square(1.0e3, Samples(100)));
    const float g = agc.GetGainExponent();
    ASSERT_LT(g, -1.0f);

    ASSERT_TRUE(agc.SetAttack(5.0f));
    ASSERT_TRUE(agc.SetRelease(2000.0f));
    ASSERT_TRUE(agc.SetHold(0.0f));
    ASSERT_TRUE(agc.SetMaxGain(8.5f));
    Process(agc, Square(1.0e3, 1));
    EXPECT_NEAR(agc.GetGainExponent(), g, 0.01f);

    ASSERT_TRUE(agc.SetAttack(6.0f));
    std::vector<float> y = Process(agc, Square(1.0e3, 1));
    EXPECT_FLOAT_EQ(y[0], 1.0e3f * 1.0e-6f);  // first sample after the setup: gain 1
}

// Settings that would put NaN or infinity into the gain are refused and change nothing; the AGC
// keeps producing finite output. Non-finite input samples do not disturb the gain either.
TEST(Agc, RejectsSettingsThatBreakTheGainAndSurvivesBadSamples) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));

    EXPECT_FALSE(agc.Configure(0.0));
    EXPECT_FALSE(agc.Configure(-48000.0));
    EXPECT_FALSE(agc.Configure(std::numeric_limits<double>::quiet_NaN()));
    for (float bad : {nan, inf, -inf, -1.0f}) {
        EXPECT_FALSE(agc.SetAttack(bad)) << bad;
        EXPECT_FALSE(agc.SetRelease(bad)) << bad;
        EXPECT_FALSE(agc.SetHold(bad)) << bad;
    }
    EXPECT_FALSE(agc.SetMaxGain(nan));
    EXPECT_FALSE(agc.SetMaxGain(inf));
    EXPECT_EQ(agc.GetAttack(), 5.0f);
    EXPECT_EQ(agc.GetRelease(), 2000.0f);
    EXPECT_EQ(agc.GetHold(), 0.0f);
    EXPECT_EQ(agc.GetMaxGain(), 8.5f);

    // Extreme but finite values are accepted and stay harmless (a zero time acts at once, a huge
    // hold saturates).
    EXPECT_TRUE(agc.SetAttack(0.0f));
    EXPECT_TRUE(agc.SetHold(3.0e38f));

    std::vector<float> x = Sine(1.0, Samples(200));
    x[1000] = nan;
    x[2000] = inf;
    x[3000] = -inf;
    x[4000] = 3.0e38f;
    std::vector<float> y = Process(agc, x);
    EXPECT_TRUE(std::isfinite(agc.GetGainExponent()));
    for (size_t i = 4001; i < y.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << i;
    }
}

// The levelling with library logarithms and powers in double, one sample at a time: the AGC's
// cheaper per-block form must follow it to well below anything audible.
std::vector<double> ReferenceAgc(const std::vector<float>& x, double ref, double maxGain, double attackMs,
                                 double releaseMs) {
    const double attack = 1.0 - std::pow(10.0, -(1.0 / kRate) / (attackMs / 1000.0));
    const double release = 1.0 - std::pow(10.0, -(1.0 / kRate) / (releaseMs / 1000.0));
    std::vector<double> y(x.size());
    double g = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double gain = std::pow(10.0, g);
        y[i] = gain * x[i] * 1.0e-6;
        const double error = ref - std::log10(std::fabs(x[i] * gain) + 1.0e-12);
        g += error * (error > 0.0 ? release : attack);
        g = std::min(g, maxGain);
    }
    return y;
}

TEST(Agc, FollowsTheExactLevellingThroughBurstsAndSilence) {
    // Quiet tone, a loud burst, silence (the gain climbs to its maximum), then a faint tone
    // that reaches the floor region.
    std::vector<float> x = Sine(1.0e-2, Samples(300));
    const std::vector<float> loud = Sine(3.0e4, Samples(200), 700.0);
    x.insert(x.end(), loud.begin(), loud.end());
    x.insert(x.end(), Samples(1500), 0.0f);
    const std::vector<float> faint = Sine(1.0e-14, Samples(300), 300.0);
    x.insert(x.end(), faint.begin(), faint.end());

    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    agc.SetRefLevel(120);
    ASSERT_TRUE(agc.SetMaxGain(8.5f));
    ASSERT_TRUE(agc.SetAttack(5.0f));
    ASSERT_TRUE(agc.SetRelease(300.0f));
    const std::vector<float> y = Process(agc, x);
    const std::vector<double> expected = ReferenceAgc(x, agc.GetRefLevel(), 8.5, 5.0, 300.0);
    double worst = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        // Relative to the output, or to the set-point level (10^0.54 at 1e-6) where it is quiet.
        worst = std::max(worst, std::fabs(y[i] - expected[i]) / std::max(std::fabs(expected[i]), 3.5e-6));
    }
    EXPECT_LT(worst, 1.0e-3);  // -60 dB against the programme
    EXPECT_NEAR(agc.GetGainExponent(), 8.5f, 1e-3f);
}

TEST(Agc, FollowsTheExactLevellingOfANoisyCarrierThroughGapsAndSteps) {
    // The RDS chain's settings on a noisy carrier that steps down and up and stops for a while
    // (exact zeros: the level floor), so that the loop moves between its span-wise and its
    // sample-wise form many times.
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> x;
    for (const auto& [amplitude, ms] :
         {std::pair{5e-3, 400.0}, std::pair{5e-5, 300.0}, std::pair{0.0, 100.0}, std::pair{2e-2, 300.0},
          std::pair{0.0, 3.0}, std::pair{5e-3, 200.0}}) {
        const size_t n = Samples(ms);
        for (size_t i = 0; i < n; ++i) {
            const double carrier = amplitude * std::sin(2.0 * std::numbers::pi * 11000.0 * i / kRate + 0.3);
            x.push_back(static_cast<float>(carrier + amplitude * 0.05 * noise(rng)));
        }
    }
    CoreRadioAgc agc;
    ASSERT_TRUE(agc.Configure(kRate));
    agc.SetRefLevel(1);
    ASSERT_TRUE(agc.SetMaxGain(8.0f));
    ASSERT_TRUE(agc.SetAttack(2.0f));
    ASSERT_TRUE(agc.SetRelease(500.0f));
    const std::vector<float> y = Process(agc, x);
    const std::vector<double> expected = ReferenceAgc(x, agc.GetRefLevel(), 8.0, 2.0, 500.0);
    double worst = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
        worst = std::max(worst, std::fabs(y[i] - expected[i]) / std::max(std::fabs(expected[i]), 3.5e-7));
    }
    EXPECT_LT(worst, 1.0e-3);
}

}  // namespace
