// Measurement functions on signals built here by hand (not with the generator), so that their
// scale and accuracy are pinned independently.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "testing/SignalMeasure.h"

namespace veltrix::testing {
namespace {

const double kPi = std::acos(-1.0);

// Builds rate * seconds samples, cut down to a whole number: 48000 * 0.25 gives 12000. The angle
// is computed from n afresh for every sample instead of being summed up, so rounding does not
// drift along a long tone. With the default phase the first sample is amplitude * cos(0.3).
std::vector<float> Sine(double rate, double seconds, double f, double amplitude, double phase = 0.3) {
    std::vector<float> x(static_cast<size_t>(rate * seconds));
    for (size_t n = 0; n < x.size(); ++n) {
        x[n] =
            static_cast<float>(amplitude * std::cos(2.0 * kPi * f * static_cast<double>(n) / rate + phase));
    }
    return x;
}

// Adds noise of power sigma * sigma in place. The seed fixes the mt19937 sequence, but the
// standard leaves the algorithm of normal_distribution to the library, so exact sample values can
// differ between platforms and the tolerances have to allow for that.
void AddGaussian(std::vector<float>& x, double sigma, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, sigma);
    for (float& v : x) {
        v += static_cast<float>(dist(rng));
    }
}

// One parameter set. `name` ends up in the gtest test name, so it must be unique and may hold
// letters, digits and underscores.
struct FrequencyCase {
    std::string name;
    double rate;
    double seconds;
    double toneHz;
    double noiseSigma;
    double toleranceHz;
};

class ToneFrequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(ToneFrequency, FoundFarBelowOneBin) {
    const auto& c = GetParam();
    auto x = Sine(c.rate, c.seconds, c.toneHz, 0.5);
    // In noisy_40dB the tone's power is 0.5 * 0.5 / 2 = 0.125 and the noise's is 0.0035 squared, a
    // ratio of about 10200 or 40 dB.
    AddGaussian(x, c.noiseSigma, 1);
    EXPECT_NEAR(FindToneFrequency(x, c.rate), c.toneHz, c.toleranceHz);
    // Measured at the true frequency, not at the one found above, so an error of the search cannot
    // leak into the amplitude check.
    EXPECT_NEAR(ToneAmplitude(x, c.rate, c.toneHz), 0.5, 0.005);
}

// Bin widths are 0.5 Hz (2 s), 4 Hz (0.25 s) and 1 Hz (1 s): tolerances are a small part of it.
INSTANTIATE_TEST_SUITE_P(Cases, ToneFrequency,
                         ::testing::Values(FrequencyCase{"clean_1k", 48000.0, 2.0, 1000.0, 0.0, 0.002},
                                           FrequencyCase{"off_bin", 48000.0, 2.0, 1234.567, 0.0, 0.002},
                                           FrequencyCase{"noisy_40dB", 48000.0, 2.0, 997.3, 0.0035, 0.02},
                                           FrequencyCase{"short", 48000.0, 0.25, 3210.9, 0.0, 0.02},
                                           FrequencyCase{"low", 8000.0, 1.0, 60.4, 0.0, 0.01},
                                           FrequencyCase{"near_nyquist", 8000.0, 1.0, 3950.25, 0.0, 0.01}),
                         [](const auto& testInfo) { return testInfo.param.name; });

// The whole range yields the stronger tone. Limiting the search to 2000..5000 Hz shuts that one
// out, so the tone five times weaker has to be found, although it lies between two 1 Hz bins.
TEST(SignalMeasure, StrongestToneAndSearchRange) {
    auto x = Sine(48000.0, 1.0, 1000.0, 0.5);
    const auto weak = Sine(48000.0, 1.0, 3000.7, 0.1);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] += weak[i];
    }
    EXPECT_NEAR(FindToneFrequency(x, 48000.0), 1000.0, 0.005);
    EXPECT_NEAR(FindToneFrequency(x, 48000.0, 2000.0, 5000.0), 3000.7, 0.005);
    // Each tone's amplitude is read without disturbance from the other.
    EXPECT_NEAR(ToneAmplitude(x, 48000.0, 3000.7), 0.1, 1e-4);
    EXPECT_NEAR(ToneAmplitude(x, 48000.0, 1000.0), 0.5, 1e-4);
}

TEST(SignalMeasure, ComplexTonesKeepTheirSign) {
    const double rate = 2'000'000.0;
    // 500,000 samples at 2 MHz last 0.25 s, which makes a bin 4 Hz wide; the 0.02 Hz tolerance
    // below is 1/200 of that.
    std::vector<std::complex<float>> x(500'000);
    for (size_t n = 0; n < x.size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        x[n] = std::complex<float>(std::polar(0.25, -2.0 * kPi * 123'456.7 * t) +
                                   std::polar(0.05, 2.0 * kPi * 50'000.0 * t));
    }
    EXPECT_NEAR(FindToneFrequency(x, rate), -123'456.7, 0.02);
    // The range leaves out the negative half, where the stronger tone lies.
    EXPECT_NEAR(FindToneFrequency(x, rate, 0.0, 1e6), 50'000.0, 0.02);
    EXPECT_NEAR(ToneAmplitude(x, rate, -123'456.7), 0.25, 1e-4);
    EXPECT_LT(ToneAmplitude(x, rate, 123'456.7), 1e-4);  // nothing at the mirror frequency
    // The magnitude of a complex tone is constant, so its level is 20 * log10(amplitude), here
    // -26.02 dB, without the 3 dB that a real sine loses.
    EXPECT_NEAR(ToneLevelDb(x, rate, 50'000.0), 20.0 * std::log10(0.05), 0.01);
    // complex_t input gives the same answers.
    std::vector<complex_t> e(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        e[i] = {x[i].real(), x[i].imag()};
    }
    // Both vectors hold the same float values, so the two sample types must agree to within double
    // rounding and need no wider tolerance.
    EXPECT_DOUBLE_EQ(FindToneFrequency(e, rate), FindToneFrequency(x, rate));
    EXPECT_DOUBLE_EQ(LevelDb(e), LevelDb(x));
}

// Pins 0 dB to an RMS of 1. A real sine of amplitude 1 has an RMS of 0.7071 and so reads -3.01 dB;
// at amplitude 0.1 it reads 20 dB less.
TEST(SignalMeasure, LevelScale) {
    EXPECT_NEAR(LevelDb(Sine(48000.0, 1.0, 1000.0, 1.0)), -3.0103, 0.001);
    EXPECT_NEAR(Rms(Sine(48000.0, 1.0, 1000.0, 1.0)), std::sqrt(0.5), 1e-4);
    EXPECT_NEAR(ToneLevelDb(Sine(48000.0, 1.0, 1000.0, 0.1), 48000.0, 1000.0), -23.0103, 0.001);
    // |0.3 - 0.4i| is 0.5 for all samples, so RMS and peak coincide and the level is -6.02 dB.
    std::vector<std::complex<float>> carrier(10'000, std::complex<float>(0.3f, -0.4f));
    EXPECT_NEAR(LevelDb(carrier), 20.0 * std::log10(0.5), 1e-4);
    EXPECT_NEAR(Peak(carrier), 0.5, 1e-6);
    std::vector<float> silence(1000, 0.0f);
    // The logarithm of zero power would be minus infinity; silence and an empty span both give the
    // constant kSilenceDb instead.
    EXPECT_EQ(LevelDb(silence), kSilenceDb);
    EXPECT_EQ(LevelDb(std::span<const float>()), kSilenceDb);
    // Three samples are too few for a frequency search, which is reported by an exception and not
    // by a made-up frequency.
    EXPECT_THROW(FindToneFrequency(std::span<const float>(silence.data(), 3), 48000.0),
                 std::invalid_argument);
}

TEST(SignalMeasure, SnrAndSinadFollowNoiseAndDistortion) {
    const double rate = 48000.0;
    const double a = 0.5, sigma = 0.005, harmonic = 0.02;
    auto x = Sine(rate, 2.0, 1000.0, a);
    AddGaussian(x, sigma, 2);
    // Tone power 0.125 over noise power 0.000025 is 5000, or 36.99 dB.
    const double snr = 10.0 * std::log10((a * a / 2.0) / (sigma * sigma));  // 40 dB, noise over 0..fs/2

    ToneReport r = ToneSnr(x, rate);
    EXPECT_NEAR(r.frequencyHz, 1000.0, 0.01);
    EXPECT_NEAR(r.snrDb, snr, 0.3);
    EXPECT_NEAR(r.sinadDb, snr, 0.3);
    EXPECT_NEAR(r.toneDb, 10.0 * std::log10(a * a / 2.0), 0.05);
    EXPECT_NEAR(r.totalDb, 10.0 * std::log10(a * a / 2.0 + sigma * sigma), 0.05);

    // A band of 3.3 kHz out of 24 kHz holds that share of the noise.
    r = ToneSnr(x, rate, {.bandLowHz = 300.0, .bandHighHz = 3600.0});
    // 24000 / 3300 is 7.27, so the narrower band raises the expected SNR by 8.6 dB.
    EXPECT_NEAR(r.snrDb, snr + 10.0 * std::log10(24000.0 / 3300.0), 0.4);

    // A second harmonic counts against SINAD, not against SNR.
    const auto h2 = Sine(rate, 2.0, 2000.0, harmonic, 1.1);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] += h2[i];
    }
    r = ToneSnr(x, rate);
    EXPECT_NEAR(r.snrDb, snr, 0.3);
    EXPECT_NEAR(r.distortionDb, 10.0 * std::log10(harmonic * harmonic / 2.0), 0.2);
    // The harmonic's power is 0.02 * 0.02 / 2 = 0.0002. With the noise that makes 0.000225, and
    // 0.125 / 0.000225 is 27.4 dB: SINAD falls by about 9.5 dB while the SNR stays put.
    const double sinad = 10.0 * std::log10((a * a / 2.0) / (sigma * sigma + harmonic * harmonic / 2.0));
    EXPECT_NEAR(r.sinadDb, sinad, 0.3);

    // A given tone frequency is used as it is (the band keeps the 1 kHz tone out of the noise).
    r = ToneSnr(x, rate, {.bandLowHz = 1500.0, .bandHighHz = 5000.0, .toneHz = 2000.0});
    EXPECT_EQ(r.frequencyHz, 2000.0);
    EXPECT_NEAR(r.toneDb, 10.0 * std::log10(harmonic * harmonic / 2.0), 0.1);
}

TEST(SignalMeasure, CleanToneSnrReachesTheWindowCeiling) {
    // No noise at all: only float rounding and window leakage remain.
    const auto x = Sine(48000.0, 1.0, 1000.0, 0.5);
    EXPECT_GT(ToneSnr(x, 48000.0).snrDb, 80.0);
}

TEST(SignalMeasure, AudioHelpers) {
    const std::vector<float> stereo = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(Deinterleave(stereo, 2, 1), (std::vector<float>{-1, -2, -3}));
    // Channel numbers start at 0, so 2 is already out of range for stereo.
    EXPECT_THROW(Deinterleave(stereo, 2, 2), std::invalid_argument);
    const std::vector<float> x(100, 1.0f);
    // 0.25 s at 100 Hz drops 25 of the 100 samples. Skipping 2 s would drop 200, more than there
    // are, and must give an empty result.
    EXPECT_EQ(SkipSeconds(x, 100.0, 0.25).size(), 75u);
    EXPECT_TRUE(SkipSeconds(x, 100.0, 2.0).empty());
}

}  // namespace
}  // namespace veltrix::testing
