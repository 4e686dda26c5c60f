#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "audioproc/CoreRadioNoiseReduction.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_noise_reduction_test {

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kF = CoreRadioNoiseReduction::kFrameSize;

// Interleaved stereo: left = tone + white noise, right = independent noise (which the noise
// reduction must ignore). Levels are the engine's: audio peaks are held at 1e-5. The tone is keyed
// like Morse code (keyOn ms on, keyOff ms off); keyOff 0 gives a steady tone.
std::vector<float> MakeAudio(size_t frames, double toneAmp, double noiseRms, uint32_t seed,
                             double keyOnMs = 1.0, double keyOffMs = 0.0) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto on = static_cast<size_t>(keyOnMs * 48.0);
    const auto period = static_cast<size_t>((keyOnMs + keyOffMs) * 48.0);
    std::vector<float> x(2 * frames);
    for (size_t k = 0; k < frames; ++k) {
        const bool keyDown = k % period < on;
        const double tone = keyDown ? toneAmp * std::sin(2.0 * std::numbers::pi * 1000.0 * k / kRate) : 0.0;
        x[2 * k] = static_cast<float>(tone + noiseRms * noise(rng));
        x[2 * k + 1] = static_cast<float>(noiseRms * noise(rng));
    }
    return x;
}

enum class Outcome { kUnchanged, kDenoised };

Outcome Classify(const float* in, const float* out, uint32_t frames) {
    if (std::memcmp(in, out, 2 * frames * sizeof(float)) == 0) {
        return Outcome::kUnchanged;
    }
    for (uint32_t k = 0; k < frames; ++k) {
        EXPECT_EQ(out[2 * k], out[2 * k + 1]) << "denoised output must be the same on both channels";
    }
    return Outcome::kDenoised;
}

struct BlockCase {
    uint32_t frames;
    std::vector<Outcome> expected;  // per block, in order
};

class NoiseReductionBlocks : public ::testing::TestWithParam<BlockCase> {};

// Which blocks are replaced by denoised audio depends only on how many denoised samples the ring
// holds when the block's own frames have been queued.
TEST_P(NoiseReductionBlocks, PassThroughRules) {
    const BlockCase& c = GetParam();
    CoreRadioNoiseReduction nr;
    const std::vector<float> audio = MakeAudio(c.frames * c.expected.size(), 3e-6, 1e-6, 7);
    for (size_t b = 0; b < c.expected.size(); ++b) {
        const float* in = audio.data() + 2 * b * c.frames;
        std::vector<float> block(in, in + 2 * c.frames);
        nr.Execute(block.data(), c.frames);
        EXPECT_EQ(Classify(in, block.data(), c.frames), c.expected[b]) << "block " << b;
        EXPECT_LT(nr.GetQueuedSamples(), size_t{10} * kF);
    }
}

constexpr Outcome U = Outcome::kUnchanged;
constexpr Outcome D = Outcome::kDenoised;

INSTANTIATE_TEST_SUITE_P(
    Blocks, NoiseReductionBlocks,
    ::testing::Values(BlockCase{2400, {D, D, D}},                      // five whole frames per block
                      BlockCase{2048, {U, D, D, D}},                   // 1920 ready after the first block
                      BlockCase{480, {D, D}},                          // one frame per block
                      BlockCase{100, {U, U, U, U, D, D, D, D, U, D}},  // a frame every 4.8 blocks
                      BlockCase{10 * kF, {U, U, U}},                   // more than the ring can ever hold
                      BlockCase{4000, {U, D, D, D, D, D}}),            // ring close to full, frames dropped
    [](const auto& testInfo) { return "frames" + std::to_string(testInfo.param.frames); });

// Rearm empties the ring and the partial frame: the next block passes unchanged.
TEST(NoiseReduction, RearmStartsAgain) {
    CoreRadioNoiseReduction nr;
    nr.Rearm();  // before the first block: nothing to do
    const std::vector<float> audio = MakeAudio(2048 * 4, 3e-6, 1e-6, 3);
    auto run = [&](size_t b) {
        std::vector<float> block(audio.begin() + 2 * b * 2048, audio.begin() + 2 * (b + 1) * 2048);
        nr.Execute(block.data(), 2048);
        return Classify(audio.data() + 2 * b * 2048, block.data(), 2048);
    };
    EXPECT_EQ(run(0), U);
    EXPECT_EQ(run(1), D);
    ASSERT_TRUE(nr.IsInitialised());
    nr.Rearm();
    EXPECT_EQ(nr.GetQueuedSamples(), 0u);
    EXPECT_EQ(run(2), U);
    EXPECT_EQ(run(3), D);
}

std::vector<float> Denoise(std::vector<float> x, uint32_t block) {
    CoreRadioNoiseReduction nr;
    for (size_t pos = 0; pos + block <= x.size() / 2; pos += block) {
        nr.Execute(x.data() + 2 * pos, block);
    }
    return x;
}

struct LevelCase {
    double toneAmp;
    double noiseRms;
};

class NoiseReductionLevels : public ::testing::TestWithParam<LevelCase> {};

// White noise at the engine's level loses at least 6 dB once the denoiser has learnt it, while a
// 1 kHz tone in the same noise, keyed 300 ms on and 200 ms off like Morse code, keeps its level
// within 1 dB; the noise between the key-down stretches drops as well. Measured over the last two
// seconds of four. (The denoiser learns any spectrum that never changes as noise, so a tone that
// never stops is treated as background after about a second.)
TEST_P(NoiseReductionLevels, RemovesNoiseAndKeepsTheTone) {
    const LevelCase& c = GetParam();
    const size_t frames = 4 * 48000;
    const size_t from = 2 * 48000;
    const size_t on = 300 * 48;
    const size_t period = 500 * 48;

    const std::vector<float> noise = MakeAudio(frames, 0.0, c.noiseRms, 11);
    const std::vector<float> noiseOut = Denoise(noise, 2400);
    double in = 0.0;
    double out = 0.0;
    for (size_t k = from; k < frames; ++k) {
        in += static_cast<double>(noise[2 * k]) * noise[2 * k];
        out += static_cast<double>(noiseOut[2 * k]) * noiseOut[2 * k];
    }
    EXPECT_GE(10.0 * std::log10(in / out), 6.0) << "white noise alone";

    // Key-down and key-up stretches, 20 ms away from every key edge (the denoiser's own latency is
    // two frames, 20 ms).
    const std::vector<float> keyed = MakeAudio(frames, c.toneAmp, c.noiseRms, 12, 300.0, 200.0);
    const std::vector<float> keyedOut = Denoise(keyed, 2400);
    std::complex<double> toneIn = 0.0;
    std::complex<double> toneOut = 0.0;
    double gapIn = 0.0;
    double gapOut = 0.0;
    for (size_t k = from; k < frames; ++k) {
        const size_t phase = k % period;
        if (phase >= 960 && phase + 960 < on) {
            const std::complex<double> lo = std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 * k / kRate);
            toneIn += static_cast<double>(keyed[2 * k]) * lo;
            toneOut += static_cast<double>(keyedOut[2 * k]) * lo;
        } else if (phase >= on + 960 && phase + 960 < period) {
            gapIn += static_cast<double>(keyed[2 * k]) * keyed[2 * k];
            gapOut += static_cast<double>(keyedOut[2 * k]) * keyedOut[2 * k];
        }
    }
    EXPECT_NEAR(20.0 * std::log10(std::abs(toneOut) / std::abs(toneIn)), 0.0, 1.0) << "keyed tone level";
    EXPECT_GE(10.0 * std::log10(gapIn / gapOut), 6.0) << "noise between key-down stretches";

    // A tone that never stops keeps its level too (the suppressor alone learns it as background
    // within a second and cuts it with the noise), while the noise beside it still goes down.
    const std::vector<float> steady = MakeAudio(frames, c.toneAmp, c.noiseRms, 13);
    const std::vector<float> steadyOut = Denoise(steady, 2400);
    std::complex<double> steadyIn = 0.0;
    std::complex<double> steadyDenoised = 0.0;
    double residualIn = 0.0;
    double residualOut = 0.0;
    const double a = c.toneAmp;
    for (size_t k = from; k < frames; ++k) {
        const double phase = 2.0 * std::numbers::pi * 1000.0 * k / kRate;
        const std::complex<double> lo = std::polar(1.0, -phase);
        steadyIn += static_cast<double>(steady[2 * k]) * lo;
        steadyDenoised += static_cast<double>(steadyOut[2 * k]) * lo;
        // The output lags by two frames, 20 periods of the tone: the same phase.
        const double e = steady[2 * k] - a * std::sin(phase);
        const double d = steadyOut[2 * k] - a * std::sin(phase);
        residualIn += e * e;
        residualOut += d * d;
    }
    EXPECT_NEAR(20.0 * std::log10(std::abs(steadyDenoised) / std::abs(steadyIn)), 0.0, 1.0)
        << "steady tone level";
    EXPECT_GE(10.0 * std::log10(residualIn / residualOut), 6.0) << "noise beside the steady tone";
}

INSTANTIATE_TEST_SUITE_P(EngineLevels, NoiseReductionLevels,
                         ::testing::Values(LevelCase{3e-6, 1e-6}, LevelCase{8e-6, 3e-7},
                                           LevelCase{1e-6, 2e-7}));

}  // namespace

}  // namespace core_radio_noise_reduction_test
