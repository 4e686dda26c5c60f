#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

#include "dsp/CoreRadioNotchFilter.h"
#include "dsp/CoreRadioNotchFilterBank.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_notch_filter_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<complex_t> Tone(size_t n, double f, double fs, double amplitude = 1.0) {
    std::vector<complex_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * f * static_cast<double>(i) / fs;
        v[i] = {static_cast<float>(amplitude * std::cos(a)), static_cast<float>(amplitude * std::sin(a))};
    }
    return v;
}

// Amplitude of the complex tone at f in v[start ...].
double ToneAmplitude(const std::vector<complex_t>& v, size_t start, double f, double fs) {
    double re = 0, im = 0;
    for (size_t i = start; i < v.size(); ++i) {
        const double a = -2.0 * kPi * f * static_cast<double>(i) / fs;
        const double c = std::cos(a), s = std::sin(a);
        re += v[i].re * c - v[i].im * s;
        im += v[i].re * s + v[i].im * c;
    }
    return std::hypot(re, im) / static_cast<double>(v.size() - start);
}

// Runs the bank over the signal in blocks of `block` samples.
void RunBlocks(CoreRadioNotchFilterBank& bank, std::vector<complex_t>& v, uint32_t block) {
    for (size_t done = 0; done < v.size(); done += block) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, v.size() - done));
        bank.Process(v.data() + done, n);
    }
}

bool AllFinite(const std::vector<complex_t>& v) {
    for (const complex_t& c : v) {
        if (!std::isfinite(c.re) || !std::isfinite(c.im)) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(CoreRadioNotchFilter, AttenuatesTheNotchAndLeavesTheRest) {
    struct Case {
        double fs;
        uint32_t bandwidth;
        int32_t offset;
    };
    const Case cases[] = {
        {48000, 1000, 0},       {48000, 200, 3000}, {48000, 1001, -7000},
        {250000, 2000, -40000}, {12000, 100, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fs << " Hz, bandwidth " << c.bandwidth << ", offset " << c.offset);
        const size_t n = static_cast<size_t>(c.fs);  // one second
        const size_t settle = n / 4;
        // At the notch frequency: at least 40 dB down.
        {
            CoreRadioNotchFilterBank bank;
            bank.SetSampleRate(c.fs);
            uint32_t id = 0;
            ASSERT_TRUE(bank.AddNotch(id, c.bandwidth, c.offset));
            std::vector<complex_t> v = Tone(n, c.offset, c.fs);
            RunBlocks(bank, v, 1000);
            const double gainDb = 20.0 * std::log10(ToneAmplitude(v, settle, c.offset, c.fs));
            EXPECT_LT(gainDb, -40.0) << "at the notch";
        }
        // 10 % of the channel rate away on either side: under 1 dB change.
        for (double away : {0.1 * c.fs, -0.1 * c.fs}) {
            CoreRadioNotchFilterBank bank;
            bank.SetSampleRate(c.fs);
            uint32_t id = 0;
            ASSERT_TRUE(bank.AddNotch(id, c.bandwidth, c.offset));
            const double f = c.offset + away;
            std::vector<complex_t> v = Tone(n, f, c.fs);
            RunBlocks(bank, v, 777);
            const double gainDb = 20.0 * std::log10(ToneAmplitude(v, settle, f, c.fs));
            EXPECT_LT(std::abs(gainDb), 1.0) << "at " << f << " Hz";
        }
    }
}

TEST(CoreRadioNotchFilter, TwoNotchesInOneChannel) {
    // Two carriers removed, a third one between them kept.
    const double fs = 48000;
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(fs);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(bank.AddNotch(a, 400, -5000));
    ASSERT_TRUE(bank.AddNotch(b, 400, 6000));
    std::vector<complex_t> v = Tone(48000, -5000, fs), keep = Tone(48000, 500, fs, 0.5),
                           other = Tone(48000, 6000, fs);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i].re += keep[i].re + other[i].re;
        v[i].im += keep[i].im + other[i].im;
    }
    RunBlocks(bank, v, 960);
    EXPECT_LT(ToneAmplitude(v, 12000, -5000, fs), 0.01);
    EXPECT_LT(ToneAmplitude(v, 12000, 6000, fs), 0.01);
    EXPECT_NEAR(ToneAmplitude(v, 12000, 500, fs), 0.5, 0.5 * 0.12);
}

TEST(CoreRadioNotchFilter, IdsAndTable) {
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(48000);
    uint32_t id1 = 0, id2 = 0, id3 = 0, id4 = 0;
    ASSERT_TRUE(bank.AddNotch(id1, 500, 0));
    ASSERT_TRUE(bank.AddNotch(id2, 500, 100));
    ASSERT_TRUE(bank.AddNotch(id3, 500, 200));
    EXPECT_EQ(id1, 1u);
    EXPECT_EQ(id2, 2u);
    EXPECT_EQ(id3, 3u);
    EXPECT_TRUE(bank.RemoveNotch(2));
    ASSERT_TRUE(bank.AddNotch(id4, 500, 300));
    EXPECT_EQ(id4, 4u);  // ids are not handed out twice
    EXPECT_EQ(bank.GetNotchCount(), 3u);

    // Unknown ids are ignored.
    EXPECT_TRUE(bank.IsRebuildPending());  // the channel rate was set
    bank.Rebuild();
    EXPECT_FALSE(bank.RemoveNotch(2));
    EXPECT_FALSE(bank.SetNotchBandwidth(2, 100));
    EXPECT_FALSE(bank.SetNotchOffset(99, 100));
    EXPECT_FALSE(bank.IsRebuildPending());
    EXPECT_TRUE(bank.SetNotchOffset(3, -250));
    EXPECT_TRUE(bank.IsRebuildPending());
    uint32_t bw = 0;
    int32_t offset = 0;
    ASSERT_TRUE(bank.GetNotch(3, bw, offset));
    EXPECT_EQ(bw, 500u);
    EXPECT_EQ(offset, -250);

    // With no notches the block passes unchanged.
    bank.FreeNotches();
    EXPECT_EQ(bank.GetNotchCount(), 0u);
    std::vector<complex_t> v = Tone(100, 1000, 48000);
    const std::vector<complex_t> original = v;
    bank.Process(v.data(), 100);
    for (size_t i = 0; i < v.size(); ++i) {
        ASSERT_EQ(v[i].re, original[i].re);
        ASSERT_EQ(v[i].im, original[i].im);
    }
}

TEST(CoreRadioNotchFilter, CornerAndRebuild) {
    // The sections' corner is half the bandwidth (integer division); Q 1.02.
    CoreRadioNotchFilter notch;
    EXPECT_TRUE(notch.Configure(48000, 1000, 0));
    EXPECT_EQ(notch.GetCorner(), 500.0f);
    EXPECT_TRUE(notch.Configure(48000, 1001, 0));
    EXPECT_EQ(notch.GetCorner(), 500.0f);
    EXPECT_FLOAT_EQ(notch.GetSection(2, true).bandwidth, 1.02f);
    EXPECT_EQ(notch.GetSection(0, false).kind, CoreRadioSecondOrderSection::KindNotchHighPass);

    // A new offset takes effect at the next block: a carrier at the new offset is removed and
    // one at the old offset is kept.
    const double fs = 48000;
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(fs);
    uint32_t id = 0;
    ASSERT_TRUE(bank.AddNotch(id, 300, 2000));
    std::vector<complex_t> first = Tone(24000, 2000, fs);
    RunBlocks(bank, first, 1024);
    ASSERT_TRUE(bank.SetNotchOffset(id, -3000));
    std::vector<complex_t> atOld = Tone(24000, 2000, fs), atNew = Tone(24000, -3000, fs);
    std::vector<complex_t> mixed(24000);
    for (size_t i = 0; i < mixed.size(); ++i) {
        mixed[i] = {atOld[i].re + atNew[i].re, atOld[i].im + atNew[i].im};
    }
    RunBlocks(bank, mixed, 1024);
    EXPECT_FALSE(bank.IsRebuildPending());
    EXPECT_LT(ToneAmplitude(mixed, 6000, -3000, fs), 0.01);
    EXPECT_NEAR(ToneAmplitude(mixed, 6000, 2000, fs), 1.0, 0.12);

    // A changed channel rate rebuilds too.
    bank.SetSampleRate(24000);
    EXPECT_TRUE(bank.IsRebuildPending());
    bank.Rebuild();
    EXPECT_FALSE(bank.IsRebuildPending());
}

// Bandwidths that used to give a zero corner (tan(0)) or a corner at or above half the rate
// (tan at or past its pole): no NaN ever reaches a notch, and once the bandwidth is fixed the
// notch works normally.
TEST(CoreRadioNotchFilter, UnusableBandwidthsNeverPoisonTheState) {
    const double fs = 48000;
    const int32_t offset = 3000;
    for (uint32_t bandwidth : {0u, 1u, 48000u, 96000u, 200000u, 0xffffffffu}) {
        SCOPED_TRACE(testing::Message() << "bandwidth " << bandwidth);
        CoreRadioNotchFilterBank bank;
        bank.SetSampleRate(fs);
        uint32_t id = 0;
        ASSERT_TRUE(bank.AddNotch(id, 1000, offset));
        std::vector<complex_t> v = Tone(4800, offset, fs);
        RunBlocks(bank, v, 480);
        ASSERT_TRUE(bank.SetNotchBandwidth(id, bandwidth));
        std::mt19937 rng(bandwidth);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        std::vector<complex_t> w = Tone(48000, offset, fs);
        for (complex_t& c : w) {
            c.re += noise(rng);
            c.im += noise(rng);
        }
        RunBlocks(bank, w, 480);
        ASSERT_TRUE(AllFinite(w));
        uint32_t stored = 0;
        int32_t storedOffset = 0;
        ASSERT_TRUE(bank.GetNotch(id, stored, storedOffset));
        EXPECT_GE(stored, CoreRadioNotchFilter::kMinBandwidth);

        // Fixed again: the notch removes its carrier.
        ASSERT_TRUE(bank.SetNotchBandwidth(id, 1000));
        std::vector<complex_t> x = Tone(48000, offset, fs);
        RunBlocks(bank, x, 480);
        ASSERT_TRUE(AllFinite(x));
        EXPECT_LT(20.0 * std::log10(ToneAmplitude(x, 12000, offset, fs)), -40.0);
    }

    // A channel rate that cannot be used (not yet configured): samples pass unchanged.
    CoreRadioNotchFilterBank unconfigured;
    uint32_t id = 0;
    ASSERT_TRUE(unconfigured.AddNotch(id, 1000, 500));
    std::vector<complex_t> v = Tone(1000, 500, fs);
    const std::vector<complex_t> original = v;
    unconfigured.Process(v.data(), 1000);
    for (size_t i = 0; i < v.size(); ++i) {
        ASSERT_NEAR(v[i].re, original[i].re, 1e-6);
        ASSERT_NEAR(v[i].im, original[i].im, 1e-6);
    }

    // Non-finite samples are cleared out of the sections by the end of their block.
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(fs);
    ASSERT_TRUE(bank.AddNotch(id, 1000, offset));
    std::vector<complex_t> bad = Tone(480, 1000, fs);
    bad[7] = {std::nanf(""), 0.0f};
    bank.Process(bad.data(), 480);
    std::vector<complex_t> good = Tone(4800, 1000, fs);
    RunBlocks(bank, good, 480);
    EXPECT_TRUE(AllFinite(good));
}

TEST(CoreRadioNotchFilter, RunsWhileControlThreadsChangeIt) {
    // A control thread adds, moves and removes notches while the worker runs blocks.
    CoreRadioNotchFilterBank bank;
    bank.SetSampleRate(48000);
    std::atomic<bool> done{false};
    std::thread control([&] {
        for (int i = 0; i < 200; ++i) {
            uint32_t id = 0;
            if (bank.AddNotch(id, 200 + i, i * 10)) {
                bank.SetNotchOffset(id, -i * 10);
                bank.SetNotchBandwidth(id, 300);
                if (i % 3 != 0) {
                    bank.RemoveNotch(id);
                }
            }
        }
        done = true;
    });
    const std::vector<complex_t> tone = Tone(480, 1000, 48000);
    bool finite = true;
    while (!done && finite) {
        std::vector<complex_t> v = tone;
        bank.Process(v.data(), 480);
        finite = AllFinite(v);
    }
    control.join();
    EXPECT_TRUE(finite);
    EXPECT_EQ(bank.GetNotchCount(), 67u);
}

}  // namespace core_radio_notch_filter_test
