#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audioproc/CoreRadioSteadyToneSeparator.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_steady_tone_separator_test {

namespace {

constexpr uint32_t kHop = 480;
constexpr double kRate = 48000.0;

struct Parts {
    std::vector<float> tones;
    std::vector<float> rest;
};

Parts Separate(const std::vector<float>& x) {
    CoreRadioSteadyToneSeparator separator(kHop);
    EXPECT_TRUE(separator.IsReady());
    Parts p{std::vector<float>(x.size()), std::vector<float>(x.size())};
    for (size_t pos = 0; pos + kHop <= x.size(); pos += kHop) {
        separator.Execute(x.data() + pos, p.tones.data() + pos, p.rest.data() + pos);
    }
    return p;
}

double Power(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t k = from; k < to; ++k) {
        sum += static_cast<double>(x[k]) * x[k];
    }
    return sum / static_cast<double>(to - from);
}

// A tone that never changes goes to the tone part once it has been steady for a while; white
// noise stays in the rest; a tone keyed on and off (300 ms / 200 ms) is no steady tone. Whatever
// the split, the two parts add up to the input one hop earlier. Samples on the 16-bit scale.
TEST(SteadyToneSeparator, SteadyTonesAndEverythingElseAddUpToTheInput) {
    const size_t n = 4 * 48000;
    std::mt19937 rng(3);
    std::normal_distribution<double> gauss(0.0, 300.0);
    std::vector<float> steady(n);
    std::vector<float> keyed(n);
    std::vector<float> noise(n);
    for (size_t k = 0; k < n; ++k) {
        const double tone = 3000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * k / kRate);
        const double e = gauss(rng);
        noise[k] = static_cast<float>(e);
        steady[k] = static_cast<float>(tone + e);
        keyed[k] = static_cast<float>((k % 24000 < 14400 ? tone : 0.0) + e);
    }
    const size_t from = 2 * 48000;
    for (const auto* input : {&steady, &keyed, &noise}) {
        const Parts p = Separate(*input);
        double error = 0.0;
        for (size_t k = kHop; k < n; ++k) {
            error = std::max(error, std::abs(static_cast<double>(p.tones[k]) + p.rest[k] - (*input)[k - kHop]));
        }
        EXPECT_LT(error, 0.05) << "the parts add up to the input";
    }

    const Parts s = Separate(steady);
    // The tone (4.5e6 in power) is in the tone part; what stays in the rest is the noise (9e4) and
    // little of the tone.
    EXPECT_NEAR(10.0 * std::log10(Power(s.tones, from, n) / 4.5e6), 0.0, 0.5);
    EXPECT_LT(Power(s.rest, from, n), 1.3 * 9e4);

    const Parts w = Separate(noise);
    EXPECT_LT(Power(w.tones, from, n), 0.01 * Power(w.rest, from, n)) << "noise is no steady tone";

    const Parts k = Separate(keyed);
    EXPECT_LT(Power(k.tones, from, n), 0.05 * Power(k.rest, from, n)) << "a keyed tone is no steady tone";
}

TEST(SteadyToneSeparator, ToneShareRunsFromNoneToAllBetweenItsBounds) {
    const struct {
        float steadiness;
        float share;
    } rows[] = {{0.0f, 0.0f}, {0.785f, 0.0f}, {0.90f, 0.0f}, {0.93f, 0.5f}, {0.96f, 1.0f}, {1.0f, 1.0f}};
    for (const auto& row : rows) {
        EXPECT_NEAR(CoreRadioSteadyToneSeparator::ToneShare(row.steadiness), row.share, 1e-5f) << row.steadiness;
    }
}

}  // namespace

}  // namespace core_radio_steady_tone_separator_test
