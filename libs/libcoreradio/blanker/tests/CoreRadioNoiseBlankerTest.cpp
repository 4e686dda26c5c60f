#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "blanker/CoreRadioNoiseBlanker.h"

namespace {

constexpr double kRate = 2.048e6;

std::vector<complex_t> Tone(size_t n, double amplitude, double freq = 123456.0) {
    std::vector<complex_t> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double ph = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / kRate;
        x[i] = {static_cast<float>(amplitude * std::cos(ph)), static_cast<float>(amplitude * std::sin(ph))};
    }
    return x;
}

// Runs the blanker over x in blocks of the given lengths (cycled); returns the output.
std::vector<complex_t> Blank(CoreRadioNoiseBlanker& nb, std::vector<complex_t> x,
                             std::vector<uint32_t> blocks) {
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b) {
        const uint32_t n =
            std::min<uint32_t>(blocks[b % blocks.size()], static_cast<uint32_t>(x.size() - pos));
        nb.Process(x.data() + pos, n);
        pos += n;
    }
    return x;
}

bool IsZero(const complex_t& c) {
    return c.re == 0.0f && c.im == 0.0f;
}
bool Same(const complex_t& a, const complex_t& b) {
    return a.re == b.re && a.im == b.im;
}

// Output positions that are zero; every other output must be the input two samples earlier.
std::set<size_t> CheckDelayedCopy(const std::vector<complex_t>& in, const std::vector<complex_t>& out) {
    std::set<size_t> zeros;
    for (size_t j = 0; j < out.size(); ++j) {
        const complex_t expected = j >= 2 ? in[j - 2] : complex_t{0.0f, 0.0f};
        if (IsZero(out[j]) && !IsZero(expected)) {
            zeros.insert(j);
        } else {
            EXPECT_TRUE(Same(out[j], expected)) << "output " << j;
        }
    }
    return zeros;
}

// A tone in noise with impulses 40 dB above it: every impulse is removed (four outputs zeroed around
// it), nothing else is touched and no impulse energy survives.
TEST(NoiseBlanker, RemovesImpulsesFromANoisyTone) {
    CoreRadioNoiseBlanker nb;
    ASSERT_TRUE(nb.Reset(kRate));
    nb.SetThresholdSetting(190);

    const size_t n = 400000;  // about 0.2 s, two averaging time constants
    std::vector<complex_t> x = Tone(n, 0.05);
    std::mt19937 rng(1);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (auto& s : x) {
        s.re += noise(rng);
        s.im += noise(rng);
    }
    std::vector<size_t> impulses;
    for (size_t k = 5000; k < n; k += 9973) {
        impulses.push_back(k);
        x[k] = {k % 2 ? 3.0f : -2.0f, 2.5f};
    }
    const std::vector<complex_t> y = Blank(nb, x, {16384});

    std::set<size_t> expected;
    for (size_t k : impulses) {
        for (size_t j = k; j < k + 4; ++j) {
            expected.insert(j);
        }
    }
    EXPECT_EQ(CheckDelayedCopy(x, y), expected);
    float peak = 0.0f;
    for (const auto& s : y) {
        peak = std::max(peak, std::hypot(s.re, s.im));
    }
    EXPECT_LT(peak, 0.2f);
}

// A clean tone below the threshold comes out as the same tone, two samples late, whatever the
// block lengths; a tone whose power is above the threshold is blanked only while the average
// rises from zero, then passes unchanged too.
TEST(NoiseBlanker, CleanTonePassesUnchanged) {
    struct Case {
        double amplitude;
        std::vector<uint32_t> blocks;
        size_t settle;  // outputs before this may be blanked
    };
    const Case cases[] = {
        {0.5, {4096}, 0},
        {0.5, {1}, 0},
        {0.5, {100, 60, 60, 30, 2}, 0},
        {0.9, {8192}, 120000},  // 0.81 - average > 0.473 for the first ~55 ms
    };
    for (const Case& c : cases) {
        CoreRadioNoiseBlanker nb;
        ASSERT_TRUE(nb.Reset(kRate));
        const std::vector<complex_t> x = Tone(c.settle + 50000, c.amplitude);
        const std::vector<complex_t> y = Blank(nb, x, c.blocks);
        const std::set<size_t> zeros = CheckDelayedCopy(x, y);
        EXPECT_TRUE(zeros.empty() || *zeros.rbegin() < c.settle)
            << "amplitude " << c.amplitude << ": " << zeros.size() << " zeroed, last at " << *zeros.rbegin();
        if (c.settle > 0) {
            EXPECT_FALSE(zeros.empty());  // the strong tone's start is blanked
        }
    }
}

// Impulse patterns on a quiet stream: which outputs are zeroed, across block boundaries.
TEST(NoiseBlanker, ImpulsePatterns) {
    struct Case {
        const char* name;
        std::vector<size_t> impulses;
        std::vector<uint32_t> blocks;
        std::vector<size_t> zeroed;
    };
    const Case cases[] = {
        {"single", {50}, {100}, {50, 51, 52, 53}},
        {"three_apart", {50, 53}, {100}, {50, 51, 52, 53, 54, 55, 56}},
        {"last_of_block", {99}, {100}, {99, 100, 101, 102}},
        {"first_of_block", {100}, {100}, {100, 101, 102, 103}},
        {"blocks_of_one", {10}, {1}, {10, 11, 12, 13}},
        {"blocks_of_three", {10, 20}, {3}, {10, 11, 12, 13, 20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        CoreRadioNoiseBlanker nb;
        ASSERT_TRUE(nb.Reset(kRate));
        std::vector<complex_t> x = Tone(300, 1e-3);
        for (size_t k : c.impulses) {
            x[k] = {1.0f, 0.0f};
        }
        const std::vector<complex_t> y = Blank(nb, x, c.blocks);
        const std::set<size_t> zeros = CheckDelayedCopy(x, y);
        EXPECT_EQ(zeros, std::set<size_t>(c.zeroed.begin(), c.zeroed.end())) << c.name;
    }
}

// The carried pair: equal or shorter blocks continue seamlessly; a block longer than half the
// delay line's capacity reallocates it and starts from two zero samples; Reset starts again.
TEST(NoiseBlanker, CarriedPairAcrossBlocks) {
    CoreRadioNoiseBlanker nb;
    ASSERT_TRUE(nb.Reset(kRate));
    const std::vector<complex_t> x = Tone(400, 0.1);

    std::vector<complex_t> a(x.begin(), x.begin() + 100);
    nb.Process(a.data(), 100);
    EXPECT_TRUE(IsZero(a[0]) && IsZero(a[1]));
    EXPECT_TRUE(Same(a[2], x[0]));

    std::vector<complex_t> b(x.begin() + 100, x.begin() + 160);
    nb.Process(b.data(), 60);
    EXPECT_TRUE(Same(b[0], x[98]) && Same(b[1], x[99]) && Same(b[2], x[100]));

    std::vector<complex_t> c(x.begin() + 160, x.begin() + 310);
    nb.Process(c.data(), 150);  // more than half of 200: new, zeroed line
    EXPECT_TRUE(IsZero(c[0]) && IsZero(c[1]));
    EXPECT_TRUE(Same(c[2], x[160]));

    nb.Process(nullptr, 10);
    std::vector<complex_t> d(x.begin() + 310, x.begin() + 400);
    nb.Process(d.data(), 0);  // nothing happens
    EXPECT_TRUE(Same(d[0], x[310]));

    ASSERT_TRUE(nb.Reset(kRate));
    EXPECT_EQ(nb.GetAveragePower(), 0.0);
    nb.Process(d.data(), 90);
    EXPECT_TRUE(IsZero(d[0]) && IsZero(d[1]));
}

TEST(NoiseBlanker, ThresholdSetting) {
    EXPECT_FLOAT_EQ(CoreRadioNoiseBlanker::ThresholdFromSetting(200), 1.0f);
    EXPECT_NEAR(CoreRadioNoiseBlanker::ThresholdFromSetting(0), 3.1622777e-7f, 1e-12f);
    EXPECT_FLOAT_EQ(CoreRadioNoiseBlanker::ThresholdFromSetting(190), 0.4731513f);
    EXPECT_FLOAT_EQ(CoreRadioNoiseBlanker::ThresholdFromSetting(100000), 1.0f);
    CoreRadioNoiseBlanker nb;
    EXPECT_FLOAT_EQ(nb.GetThreshold(), 0.4731513f);
    EXPECT_FALSE(nb.SetThreshold(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(nb.SetThreshold(-1.0f));
    EXPECT_FLOAT_EQ(nb.GetThreshold(), 0.4731513f);

    // Setting 200: only departures above 1.0 are blanked.
    for (float amplitude : {0.99f, 1.01f}) {
        ASSERT_TRUE(nb.Reset(kRate));
        nb.SetThresholdSetting(200);
        std::vector<complex_t> x(100, complex_t{0.0f, 0.0f});
        x[50] = {std::sqrt(amplitude) + 0.0f, 0.0f};  // power = amplitude
        const std::vector<complex_t> y = Blank(nb, x, {100});
        EXPECT_EQ(CheckDelayedCopy(x, y).size(), amplitude > 1.0f ? 1u : 0u) << amplitude;
    }
}

// Rates that would divide by zero or make the average unstable are refused or bounded; NaN and
// infinite samples are blanked and leave the average intact, so later impulses are still caught.
TEST(NoiseBlanker, BadRatesAndSamples) {
    CoreRadioNoiseBlanker nb;
    EXPECT_FALSE(nb.Reset(0.0));
    EXPECT_FALSE(nb.Reset(-1.0));
    EXPECT_FALSE(nb.Reset(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(nb.Reset(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(nb.GetSampleRate(), 0.0);
    ASSERT_TRUE(nb.Reset(1.0));  // a tiny rate: the average just follows the samples
    std::vector<complex_t> slow = Tone(100, 0.5);
    Blank(nb, slow, {10});
    EXPECT_TRUE(std::isfinite(nb.GetAveragePower()));
    EXPECT_LE(nb.GetAveragePower(), 0.26);

    ASSERT_TRUE(nb.Reset(kRate));
    std::vector<complex_t> x = Tone(200000, 0.1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    x[1000] = {nan, 0.0f};
    x[2000] = {inf, -inf};
    x[3000] = {1e30f, 0.0f};  // its power overflows single precision
    x[150000] = {2.0f, 0.0f};
    const std::vector<complex_t> y = Blank(nb, x, {4096});
    for (size_t j = 0; j < y.size(); ++j) {
        ASSERT_TRUE(std::isfinite(y[j].re) && std::isfinite(y[j].im)) << j;
    }
    EXPECT_TRUE(std::isfinite(nb.GetAveragePower()));
    EXPECT_EQ(CheckDelayedCopy(x, y), (std::set<size_t>{1000, 1001, 1002, 1003, 2000, 2001, 2002, 2003, 3000,
                                                        3001, 3002, 3003, 150000, 150001, 150002, 150003}));
}

}  // namespace
