#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "audioproc/CoreRadioAudioLimiter.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_audio_limiter_test {

namespace {

constexpr double kRate = 48000.0;
constexpr float kCeiling = 1.0e-5f;
constexpr size_t kDelay = CoreRadioAudioLimiter::kLookAhead;

std::vector<float> Process(CoreRadioAudioLimiter& limiter, std::vector<float> x, size_t block) {
    for (size_t pos = 0; pos < x.size(); pos += block) {
        CoreRadioBuffer<float> b{x.data() + pos, std::min(block, x.size() - pos)};
        limiter.Execute(b);
    }
    return x;
}

std::vector<float> Sine(double amplitude, size_t n, double freq = 1000.0) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * freq * i / kRate + 0.3));
    }
    return x;
}

float Peak(const std::vector<float>& y, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::fabs(y[i]));
    }
    return peak;
}

TEST(AudioLimiter, SetupAt48k) {
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    limiter.Setup();
    EXPECT_EQ(limiter.GetHoldLength(), 348);
    EXPECT_FLOAT_EQ(limiter.GetDecayFactor(), std::pow(0.5f, 1.0f / 480.0f));
}

// Audio below the ceiling comes out unchanged, 40 samples late, seamlessly across blocks of one
// length and across blocks whose length changes from one to the next (the demodulators' counts
// vary by one; a lost look-ahead line would play 40 zeros and drop 40 samples at each change).
TEST(AudioLimiter, QuietAudioIsOnlyDelayed) {
    {
        CoreRadioAudioLimiter limiter;
        ASSERT_TRUE(limiter.Configure(kRate));
        std::vector<float> x = Sine(0.9 * kCeiling, 4800);
        const std::vector<float> original = x;
        const size_t lengths[] = {480, 481, 479, 7, 2400, 13, 1};
        for (size_t pos = 0, k = 0; pos < x.size(); ++k) {
            const size_t n = std::min(lengths[k % std::size(lengths)], x.size() - pos);
            CoreRadioBuffer<float> b{x.data() + pos, n};
            limiter.Execute(b);
            pos += n;
        }
        for (size_t i = kDelay; i < x.size(); ++i) {
            ASSERT_EQ(x[i], original[i - kDelay]) << "mixed lengths, index " << i;
        }
    }
    for (size_t block : {size_t{1}, size_t{39}, size_t{480}, size_t{2400}}) {
        CoreRadioAudioLimiter limiter;
        ASSERT_TRUE(limiter.Configure(kRate));
        const std::vector<float> x = Sine(0.9 * kCeiling, block * (4800 / block));
        const std::vector<float> y = Process(limiter, x, block);
        for (size_t i = 0; i < kDelay; ++i) {
            ASSERT_EQ(y[i], 0.0f) << "block " << block << " index " << i;
        }
        for (size_t i = kDelay; i < x.size(); ++i) {
            ASSERT_EQ(y[i], x[i - kDelay]) << "block " << block << " index " << i;
        }
    }
}

struct LoudCase {
    double overDb;  // tone level above the ceiling
    size_t block;
};

class AudioLimiterLoud : public ::testing::TestWithParam<LoudCase> {};

// A tone that jumps well above the ceiling is held at the ceiling from its very first peak (the
// look-ahead sees it coming) and settles exactly on it.
TEST_P(AudioLimiterLoud, HoldsPeaksAtTheCeiling) {
    const LoudCase& c = GetParam();
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    std::vector<float> x = Sine(0.5 * kCeiling, 4800);
    const std::vector<float> loud = Sine(kCeiling * std::pow(10.0, c.overDb / 20.0), 9600);
    x.insert(x.end(), loud.begin(), loud.end());
    const std::vector<float> y = Process(limiter, x, c.block);

    EXPECT_LE(Peak(y, 0, y.size()), 1.02f * kCeiling);
    // Settled: peaks sit at the ceiling, not below it.
    EXPECT_NEAR(Peak(y, y.size() - 480, y.size()), kCeiling, 0.005 * kCeiling);
}

INSTANTIATE_TEST_SUITE_P(Levels, AudioLimiterLoud,
                         ::testing::Values(LoudCase{3.0, 480}, LoudCase{20.0, 480}, LoudCase{60.0, 2400},
                                           LoudCase{20.0, 7}, LoudCase{120.0, 1024}));

// After a loud burst the envelope holds for 7.25 ms, then halves every 10 ms: quiet audio that
// follows is attenuated at first and passes unchanged once the envelope is back at 1.
TEST(AudioLimiter, RecoversAfterABurst) {
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    std::vector<float> x = Sine(8.0 * kCeiling, 960);
    const size_t burstEnd = x.size();
    const std::vector<float> quiet = Sine(0.5 * kCeiling, 4800);
    x.insert(x.end(), quiet.begin(), quiet.end());
    const std::vector<float> y = Process(limiter, x, 480);

    // 5 ms after the burst (inside the hold): still divided by about 8.
    const size_t inHold = burstEnd + kDelay + 240;
    EXPECT_LT(Peak(y, inHold, inHold + 48), 0.15f * kCeiling);
    // 7.25 ms hold + three halvings (30 ms) + smoothing: back to unity gain.
    const size_t recovered = burstEnd + kDelay + 48 * 40;
    for (size_t i = recovered; i < y.size(); ++i) {
        ASSERT_NEAR(y[i], x[i - kDelay], 1e-4f * kCeiling) << i;
    }
}

// Audio that stays above the ceiling after a loud burst (the usual case for FM audio, which is not
// levelled before the limiter): the burst's envelope holds for 7.25 ms and then decays until the
// audio's own peaks hold it again, so the audio ends up at the ceiling and not divided by the
// burst for ever.
TEST(AudioLimiter, LoudAudioAfterABurstReturnsToTheCeiling) {
    for (const double freq : {1000.0, 3000.0, 437.0}) {
        SCOPED_TRACE(freq);
        CoreRadioAudioLimiter limiter;
        ASSERT_TRUE(limiter.Configure(kRate));
        std::vector<float> x = Sine(20.0 * kCeiling, 960, freq);
        const std::vector<float> loud = Sine(2.0 * kCeiling, 9600, freq);
        x.insert(x.end(), loud.begin(), loud.end());
        const std::vector<float> y = Process(limiter, x, 480);
        // 7.25 ms hold and about 33 ms of decay from 20 to 2; from 100 ms on the peaks sit at the
        // ceiling (within the small dips of the envelope between peaks that miss it by a little).
        for (size_t from = 960 + 4800; from + 480 <= y.size(); from += 480) {
            EXPECT_NEAR(Peak(y, from, from + 480), kCeiling, 0.03 * kCeiling) << "at " << from;
        }
    }
}

// A limiter made with another ceiling (the sound card's, -1 dBFS) holds peaks there instead and
// leaves audio below it untouched.
TEST(AudioLimiter, CeilingOfItsOwn) {
    constexpr float kFullScaleCeiling = 0.8912509f;
    CoreRadioAudioLimiter limiter(kFullScaleCeiling);
    EXPECT_EQ(limiter.GetCeiling(), kFullScaleCeiling);
    ASSERT_TRUE(limiter.Configure(kRate));
    const std::vector<float> quiet = Sine(0.8, 4800);
    const std::vector<float> y = Process(limiter, quiet, 480);
    for (size_t i = kDelay; i < y.size(); ++i) {
        ASSERT_EQ(y[i], quiet[i - kDelay]) << i;
    }
    const std::vector<float> loud = Process(limiter, Sine(1.7, 9600), 480);
    EXPECT_LE(Peak(loud, 0, loud.size()), 1.02f * kFullScaleCeiling);
    EXPECT_NEAR(Peak(loud, loud.size() - 480, loud.size()), kFullScaleCeiling, 0.005 * kFullScaleCeiling);
}

// One sample of twice the ceiling: the envelope jumps to 2 and the divisor approaches it by a
// tenth of the gap per sample, so the sample leaves 40 samples later divided by 2 - 0.9^41.
TEST(AudioLimiter, SingleSampleOverTheCeiling) {
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    std::vector<float> x(480, 0.0f);
    x[100] = 2.0f * kCeiling;
    const std::vector<float> y = Process(limiter, x, 480);
    EXPECT_NEAR(y[100 + kDelay], 2.0 * kCeiling / (2.0 - std::pow(0.9, 41)), 1e-6 * kCeiling);
}

// count selects a prefix of the buffer; a count beyond the buffer is cut to the buffer.
TEST(AudioLimiter, CountIsBoundedByTheBuffer) {
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    std::vector<float> x(100, 0.5f * kCeiling);
    CoreRadioBuffer<float> b{x.data(), x.size()};
    limiter.Execute(b, 60);
    EXPECT_EQ(x[39], 0.0f);
    EXPECT_EQ(x[40], 0.5f * kCeiling);
    EXPECT_EQ(x[60], 0.5f * kCeiling);  // beyond count: untouched
    limiter.Execute(b, 1000000);        // whole buffer, no overrun
    EXPECT_EQ(x[0], 0.5f * kCeiling);   // the line carried over from the shorter block
    EXPECT_EQ(x[99], 0.5f * kCeiling);
}

// Non-finite samples are divided like the others but never move the envelope; huge finite peaks
// leave a finite envelope that decays again. Invalid rates are refused.
TEST(AudioLimiter, BadSamplesAndRates) {
    CoreRadioAudioLimiter limiter;
    EXPECT_FALSE(limiter.Configure(0.0));
    EXPECT_FALSE(limiter.Configure(-1.0));
    EXPECT_FALSE(limiter.Configure(std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(limiter.Configure(kRate));

    std::vector<float> x(480, 0.25f * kCeiling);
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[20] = std::numeric_limits<float>::infinity();
    std::vector<float> y = Process(limiter, x, 480);
    EXPECT_TRUE(std::isnan(y[50]));
    EXPECT_TRUE(std::isinf(y[60]));
    EXPECT_EQ(y[100], 0.25f * kCeiling);  // envelope untouched

    std::vector<float> huge(480, 0.0f);
    huge[0] = 3.0e38f;
    Process(limiter, huge, 480);
    // The envelope needs about a second to halve back from its cap; after that the audio returns.
    const std::vector<float> after = Process(limiter, std::vector<float>(96000, 0.25f * kCeiling), 480);
    EXPECT_NEAR(after.back(), 0.25f * kCeiling, 1e-5f * kCeiling);
}

// A stereo pair is limited by one envelope, the louder channel's: both are divided alike, so a
// silent channel stays silent and a quieter one keeps its distance below the louder one, which
// settles at the ceiling, whichever side is the louder.
TEST(AudioLimiter, StereoPairIsScaledAlike) {
    struct Case {
        const char* what;
        double leftOverDb;  // of the ceiling; below -200: silent
        double rightOverDb;
    };
    const Case cases[] = {
        {"left only", 30.0, -300.0},
        {"right only", -300.0, 30.0},
        {"left 20 dB below right", 10.0, 30.0},
        {"right 20 dB below left", 40.0, 20.0},
    };
    const auto level = [](double overDb) {
        return overDb < -200.0 ? 0.0 : kCeiling * std::pow(10.0, overDb / 20.0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoreRadioAudioLimiter limiter;
        ASSERT_TRUE(limiter.Configure(kRate));
        std::vector<float> left = Sine(level(c.leftOverDb), 9600, 1000.0);
        std::vector<float> right = Sine(level(c.rightOverDb), 9600, 3000.0);
        const std::vector<float> leftIn = left;
        const std::vector<float> rightIn = right;
        for (size_t pos = 0; pos < left.size(); pos += 480) {
            CoreRadioBuffer<float> l{left.data() + pos, 480};
            CoreRadioBuffer<float> r{right.data() + pos, 480};
            limiter.Execute(l, r);
        }
        const size_t from = left.size() - 2400;
        const float louder = std::max(Peak(left, from, left.size()), Peak(right, from, right.size()));
        EXPECT_NEAR(louder, kCeiling, 0.03 * kCeiling);
        // Sample by sample, both channels carry the same gain.
        for (size_t i = from; i < left.size(); ++i) {
            const double gainLeft = leftIn[i - kDelay] != 0.0f ? left[i] / leftIn[i - kDelay] : 0.0;
            const double gainRight = rightIn[i - kDelay] != 0.0f ? right[i] / rightIn[i - kDelay] : 0.0;
            if (gainLeft != 0.0 && gainRight != 0.0) {
                ASSERT_NEAR(gainLeft / gainRight, 1.0, 1e-5) << i;
            }
        }
        if (c.leftOverDb < -200.0) {
            EXPECT_EQ(Peak(left, 0, left.size()), 0.0f);
        }
        if (c.rightOverDb < -200.0) {
            EXPECT_EQ(Peak(right, 0, right.size()), 0.0f);
        }
    }
}

// From mono to stereo the right channel goes on from the left samples still in the look-ahead
// (which is what mono played on both sides), not from right samples of long ago.
TEST(AudioLimiter, StereoAfterMonoContinuesSeamlessly) {
    CoreRadioAudioLimiter limiter;
    ASSERT_TRUE(limiter.Configure(kRate));
    std::vector<float> old = Sine(0.5 * kCeiling, 480, 700.0);
    std::vector<float> oldRight(480, 0.25f * kCeiling);
    CoreRadioBuffer<float> a{old.data(), old.size()};
    CoreRadioBuffer<float> b{oldRight.data(), oldRight.size()};
    limiter.Execute(a, b);
    std::vector<float> mono = Sine(0.5 * kCeiling, 480, 1000.0);
    const std::vector<float> monoIn = mono;
    CoreRadioBuffer<float> m{mono.data(), mono.size()};
    limiter.Execute(m);
    std::vector<float> left(480, 0.0f);
    std::vector<float> right(480, 0.0f);
    CoreRadioBuffer<float> l{left.data(), left.size()};
    CoreRadioBuffer<float> r{right.data(), right.size()};
    limiter.Execute(l, r);
    for (size_t i = 0; i < kDelay; ++i) {
        EXPECT_EQ(left[i], monoIn[480 - kDelay + i]) << i;
        EXPECT_EQ(right[i], monoIn[480 - kDelay + i]) << i;
    }
}

}  // namespace

}  // namespace core_radio_audio_limiter_test
