/*
 * Each call windows the previous hop together with the new one, transforms them, scales every bin
 * by how steady its magnitude has been, and transforms back to get the tones. The rest is what
 * remains after subtracting them from the delayed input. The history, the overlap tail and the bin
 * averages carry over between calls, so hops must arrive in order, with Reset at a break in the
 * audio.
 */
#include "audioproc/CoreRadioSteadyToneSeparator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Averaging per hop: 0.97 gives a time constant of about 33 hops (a third of a second at 10 ms).
constexpr float kKeep = 0.97f;
// Power below which a bin holds nothing worth judging (squared 16-bit sample values).
constexpr float kQuietPower = 1e-6f;

}  // namespace

CoreRadioSteadyToneSeparator::CoreRadioSteadyToneSeparator(uint32_t hop) : hop_(hop), size_(2 * hop) {
    window_.resize(size_);
    for (uint32_t n = 0; n < size_; ++n) {
        // sin^2 windows half overlapped add up to 1, so analysis and synthesis together are exact.
        window_[n] = static_cast<float>(std::sin(std::numbers::pi * (n + 0.5) / size_));
    }
    history_.assign(hop_, 0.0f);
    spectrum_.assign(size_, complex_t{});
    toneSpectrum_.assign(size_, complex_t{});
    toneTail_.assign(hop_, 0.0f);
    meanPower_.assign(hop_ + 1, 0.0f);
    meanMagnitude_.assign(hop_ + 1, 0.0f);
    ready_ = CoreRadioFft::IsSupportedSize(size_) &&
             forward_.CreatePlan(size_, nullptr, nullptr, ICoreRadioFft::FftDirectionForward) &&
             inverse_.CreatePlan(size_, nullptr, nullptr, ICoreRadioFft::FftDirectionInverse);
}

// The spectra need no clearing, since Execute overwrites each bin before reading it.
void CoreRadioSteadyToneSeparator::Reset() {
    std::fill(history_.begin(), history_.end(), 0.0f);
    std::fill(toneTail_.begin(), toneTail_.end(), 0.0f);
    std::fill(meanPower_.begin(), meanPower_.end(), 0.0f);
    std::fill(meanMagnitude_.begin(), meanMagnitude_.end(), 0.0f);
}

float CoreRadioSteadyToneSeparator::ToneShare(float steadiness) {
    // Linear between the limits: 0.93 gives 0.5, while 0.785 clamps to 0.
    return std::clamp((steadiness - kSteadyFrom) / (kSteadyTo - kSteadyFrom), 0.0f, 1.0f);
}

void CoreRadioSteadyToneSeparator::Execute(const float* in, float* tones, float* rest) {
    if (!ready_) {
        // Keeps the one-hop delay of the normal path; history_ must go out before the new hop
        // replaces it.
        std::copy_n(history_.begin(), hop_, rest);
        std::fill_n(tones, hop_, 0.0f);
        std::copy_n(in, hop_, history_.begin());
        return;
    }
    for (uint32_t n = 0; n < hop_; ++n) {
        spectrum_[n] = complex_t{history_[n] * window_[n], 0.0f};
        spectrum_[hop_ + n] = complex_t{in[n] * window_[hop_ + n], 0.0f};
    }
    forward_.Execute(reinterpret_cast<float*>(spectrum_.data()), reinterpret_cast<float*>(spectrum_.data()));

    // Real input: bins above the middle mirror those below, and so does the tone share.
    for (uint32_t k = 0; k <= hop_; ++k) {
        const complex_t x = spectrum_[k];
        const float power = x.re * x.re + x.im * x.im;
        const float magnitude = std::sqrt(power);
        meanPower_[k] = kKeep * meanPower_[k] + (1.0f - kKeep) * power;
        meanMagnitude_[k] = kKeep * meanMagnitude_[k] + (1.0f - kKeep) * magnitude;
        float share = 0.0f;
        // Also prevents 0/0 on silence after a reset.
        if (meanPower_[k] > kQuietPower) {
            // Both averages start at zero, so a constant tone's ratio is 1 - 0.97^n after n hops:
            // it passes 0.90 at hop 76 and 0.96 at hop 106.
            share = ToneShare(meanMagnitude_[k] * meanMagnitude_[k] / meanPower_[k]);
        }
        toneSpectrum_[k] = complex_t{x.re * share, x.im * share};
        // Bins 0 and hop_ have no partner. Equal shares on a pair keep the inverse real, so
        // reading only re suffices.
        if (k > 0 && k < hop_) {
            const complex_t mirror = spectrum_[size_ - k];
            toneSpectrum_[size_ - k] = complex_t{mirror.re * share, mirror.im * share};
        }
    }
    inverse_.Execute(reinterpret_cast<float*>(toneSpectrum_.data()),
                     reinterpret_cast<float*>(toneSpectrum_.data()));

    const float scale = 1.0f / static_cast<float>(size_);
    for (uint32_t n = 0; n < hop_; ++n) {
        const float tone = toneTail_[n] + toneSpectrum_[n].re * scale * window_[n];
        tones[n] = tone;
        // Subtracting makes the parts add up to the input whatever the shares were.
        rest[n] = history_[n] - tone;
        toneTail_[n] = toneSpectrum_[hop_ + n].re * scale * window_[hop_ + n];
    }
    // Reads in after the outputs are written, so neither may overlap it.
    std::copy_n(in, hop_, history_.begin());
}
