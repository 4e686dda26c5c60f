// Noise reduction on AM audio, end to end: a station in white noise through the receiver's whole
// chain (selection filter, AM demodulator, AGC, resampler, noise reduction), the same samples once
// with noise reduction off and once with it on, measured on the audio that leaves the receiver.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/tests/ReceiverTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace receiver_noise_reduction_test {

namespace {

using namespace veltrix::receivertest;
using veltrix::testing::SignalGenerator;

constexpr double kChannelInputRate = 62500.0;
constexpr double kToneHz = 1000.0;
constexpr double kCarrier = 0.1;
constexpr double kDepth = 0.5;
constexpr double kSeconds = 8.0;
constexpr double kMeasureFrom = 4.0;  // the AGC and the denoiser's noise estimate have settled

// A tone keyed on and off like slow Morse code, sample-exact from the first sample.
class KeyedTone : public veltrix::testing::ModulatingSignal {
public:
    KeyedTone(double sampleRate, double toneHz, double onSeconds, double offSeconds)
        : phase_(sampleRate),
          toneHz_(toneHz),
          on_(static_cast<uint64_t>(onSeconds * sampleRate)),
          period_(static_cast<uint64_t>((onSeconds + offSeconds) * sampleRate)) {}

    void Fill(double* out, size_t count) override {
        for (size_t i = 0; i < count; ++i, ++sample_) {
            out[i] = sample_ % period_ < on_ ? std::cos(phase_.Radians()) : 0.0;
            phase_.Advance(toneHz_);
        }
    }
    void Reset() override {
        phase_.Reset();
        sample_ = 0;
    }

private:
    veltrix::testing::PhaseAccumulator phase_;
    double toneHz_;
    uint64_t on_;
    uint64_t period_;
    uint64_t sample_ = 0;
};

constexpr double kKeyOn = 0.4;
constexpr double kKeyOff = 0.4;

// The left channel of kSeconds of audio from an AM station carrying the given modulation.
std::vector<float> ReceiveAm(bool keyed, double noiseDb, bool noiseReduction) {
    AudioCapture capture;
    CoreRadioIqReceiver receiver(capture, 1, 7);
    receiver.Configure(250000.0, kChannelInputRate, kAudioRate, kBufferMs,
                       receiver.GetDesiredExtraStageCount(), true);
    receiver.SetNoiseReductionEnable(noiseReduction);
    SignalGenerator gen(kChannelInputRate);
    if (keyed) {
        gen.AddAmModulated(0.0, kCarrier, kDepth,
                           std::make_unique<KeyedTone>(kChannelInputRate, kToneHz, kKeyOn, kKeyOff));
    } else {
        gen.AddAm(0.0, kCarrier, kToneHz, kDepth);
    }
    gen.AddNoise(noiseDb, 5);
    EXPECT_TRUE(receiver.Start());
    ChannelFeeder feeder(receiver, gen);
    feeder.FeedSeconds(kSeconds);
    EXPECT_TRUE(receiver.Stop());
    EXPECT_EQ(capture.NonFinite(), 0u);
    return capture.Channel(0);
}

struct Figures {
    double toneDb = 0.0;   // level of the wanted tone
    double noiseDb = 0.0;  // level of the noise
    double snrDb = 0.0;
};

// Steady tone: tone and in-band noise from one spectrum of the settled stretch.
Figures MeasureSteady(const std::vector<float>& left) {
    const auto settled = veltrix::testing::SkipSeconds(left, kAudioRate, kMeasureFrom);
    const auto report = veltrix::testing::ToneSnr(
        settled, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 4000.0, .toneHz = kToneHz});
    return {report.toneDb, report.noiseDb, report.snrDb};
}

// Keyed tone: the tone's level while the key is down, the noise's while it is up. The audio lags
// the keying by the filters' and the denoiser's delays, which differ with the denoiser on and
// off: the lag is found from the audio itself, as the shift that best lines the 1 kHz envelope up
// with the key.
Figures MeasureKeyed(const std::vector<float>& left) {
    constexpr size_t kStep = 240;  // 5 ms
    const size_t steps = left.size() / kStep;
    std::vector<double> envelope(steps);
    for (size_t j = 0; j < steps; ++j) {
        std::complex<double> sum = 0.0;
        for (size_t n = j * kStep; n < (j + 1) * kStep; ++n) {
            sum += static_cast<double>(left[n]) *
                   std::polar(1.0, -2.0 * std::numbers::pi * kToneHz * n / kAudioRate);
        }
        envelope[j] = std::abs(sum);
    }
    const auto period = static_cast<size_t>((kKeyOn + kKeyOff) * kAudioRate);
    const auto on = static_cast<size_t>(kKeyOn * kAudioRate);
    const auto from = static_cast<size_t>(kMeasureFrom * kAudioRate);
    size_t lag = 0;
    double best = -1e300;
    for (size_t candidate = 0; candidate <= 300 * 48; candidate += kStep) {
        double score = 0.0;
        for (size_t j = from / kStep; j < steps; ++j) {
            const size_t n = j * kStep + kStep / 2;
            score += ((n - candidate) % period < on ? 1.0 : -1.0) * envelope[j];
        }
        if (score > best) {
            best = score;
            lag = candidate;
        }
    }

    // 40 ms away from every key edge.
    constexpr size_t kMargin = 40 * 48;
    double tonePower = 0.0;
    size_t toneWindows = 0;
    double noisePower = 0.0;
    size_t noiseSamples = 0;
    for (size_t start = lag; start + period <= left.size(); start += period) {
        if (start < from) {
            continue;
        }
        const std::span<const float> down(left.data() + start + kMargin, on - 2 * kMargin);
        const double a = veltrix::testing::ToneAmplitude(down, kAudioRate, kToneHz);
        tonePower += a * a / 2.0;
        ++toneWindows;
        const std::span<const float> up(left.data() + start + on + kMargin, period - on - 2 * kMargin);
        double mean = 0.0;
        for (float v : up) {
            mean += v;
        }
        mean /= static_cast<double>(up.size());
        for (float v : up) {
            noisePower += (v - mean) * (v - mean);
        }
        noiseSamples += up.size();
    }
    EXPECT_GE(toneWindows, 4u);
    Figures f;
    f.toneDb = 10.0 * std::log10(tonePower / static_cast<double>(toneWindows));
    f.noiseDb = 10.0 * std::log10(noisePower / static_cast<double>(noiseSamples));
    f.snrDb = f.toneDb - f.noiseDb;
    return f;
}

struct NoiseCase {
    const char* name;
    bool keyed;
    double noiseDb;       // of the white noise over the whole 62.5 kHz channel input
    double minSnrGainDb;  // what noise reduction must add to the signal-to-noise ratio
};

class ReceiverNoiseReduction : public ::testing::TestWithParam<NoiseCase> {};

// The wanted tone keeps its level within 3 dB and the noise goes down: by at least 6 dB for the
// keyed tone; the steady tone (which the suppressor alone would learn as background and cut with
// the noise) gains as well.
TEST_P(ReceiverNoiseReduction, RaisesTheSignalToNoiseRatioAndKeepsTheTonesLevel) {
    const NoiseCase& c = GetParam();
    const auto measure = [&](bool noiseReduction) {
        const std::vector<float> left = ReceiveAm(c.keyed, c.noiseDb, noiseReduction);
        EXPECT_GT(left.size(), static_cast<size_t>((kSeconds - 0.2) * kAudioRate));
        return c.keyed ? MeasureKeyed(left) : MeasureSteady(left);
    };
    const Figures off = measure(false);
    const Figures on = measure(true);
    std::printf(
        "%s: NR off tone %.1f dB noise %.1f dB SNR %.1f dB; NR on tone %.1f dB noise %.1f dB SNR %.1f dB; "
        "tone %+.1f dB, noise %+.1f dB, SNR %+.1f dB\n",
        c.name, off.toneDb, off.noiseDb, off.snrDb, on.toneDb, on.noiseDb, on.snrDb, on.toneDb - off.toneDb,
        on.noiseDb - off.noiseDb, on.snrDb - off.snrDb);
    // The case is what it claims: 10 to 20 dB of signal-to-noise before noise reduction.
    EXPECT_GE(off.snrDb, 9.0);
    EXPECT_LE(off.snrDb, 21.0);
    EXPECT_NEAR(on.toneDb, off.toneDb, 3.0) << "the wanted tone's level";
    EXPECT_GE(on.snrDb - off.snrDb, c.minSnrGainDb);
}

INSTANTIATE_TEST_SUITE_P(AmInNoise, ReceiverNoiseReduction,
                         ::testing::Values(NoiseCase{"KeyedTenDb", true, -27.0, 6.0},
                                           NoiseCase{"KeyedTwentyDb", true, -37.0, 6.0},
                                           NoiseCase{"SteadyTenDb", false, -27.0, 6.0},
                                           NoiseCase{"SteadyTwentyDb", false, -37.0, 6.0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace

}  // namespace receiver_noise_reduction_test
