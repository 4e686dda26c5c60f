#include "blanker/CoreRadioNoiseBlanker.h"

#include <algorithm>
#include <cmath>

// The delay line relies on operator new's alignment for 16-byte aligned sample blocks.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "delay line must be 16-byte aligned");

namespace {

constexpr uint32_t kHoldSamples = 4;
constexpr uint32_t kDelaySamples = 2;

}  // namespace

float CoreRadioNoiseBlanker::ThresholdFromSetting(uint32_t setting) {
    const float t = static_cast<float>(std::min(setting, kMaxThresholdSetting));
    return std::pow(10.0f, (t / 200.0f * 130.0f - 130.0f) / 20.0f);
}

bool CoreRadioNoiseBlanker::SetThreshold(float linearPower) {
    if (std::isnan(linearPower) || linearPower < 0.0f) {
        return false;
    }
    threshold_.store(linearPower, std::memory_order_relaxed);
    return true;
}

bool CoreRadioNoiseBlanker::Reset(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    sampleRate_ = sampleRate;
    // Below 10 Hz the average simply follows the current sample instead of becoming unstable.
    averagingCoef_ = std::min(1.0, 10.0 / sampleRate);
    keepFactor_ = 1.0 - averagingCoef_;
    averagePower_ = 0.0;
    holdCounter_ = 0;
    heldGain_ = 1.0f;
    if (!delay_.empty()) {
        std::vector<complex_t>().swap(delay_);
    }
    return true;
}

void CoreRadioNoiseBlanker::Process(complex_t* samples, uint32_t n) {
    if (samples == nullptr || n == 0) {
        return;
    }
    // Twice the block, and never less than the block plus the carried pair.
    const size_t needed = std::max<size_t>(2 * static_cast<size_t>(n), n + kDelaySamples);
    if (delay_.size() < needed) {
        delay_.assign(needed, complex_t{0.0f, 0.0f});
    }
    std::copy_n(samples, n, delay_.begin() + kDelaySamples);

    const double threshold = GetThreshold();
    const double keep = keepFactor_;
    const double coef = averagingCoef_;
    double average = averagePower_;
    uint32_t hold = holdCounter_;
    float gain = heldGain_;
    for (uint32_t i = 0; i < n; ++i) {
        const complex_t x = samples[i];
        const float powerF = x.re * x.re + x.im * x.im;
        const double power = powerF;
        if (!std::isfinite(power)) {
            // A broken sample is an impulse, and it must not poison the average.
            gain = 0.0f;
            hold = 1;
        } else {
            average = average * keep + coef * power;
            if (std::fabs(power - average) > threshold) {
                gain = 0.0f;
                hold = 1;
            } else if (hold < kHoldSamples) {
                ++hold;
            } else {
                gain = 1.0f;
            }
        }
        // The held gain is 0 or 1; zeroes are written rather than multiplied so that a blanked
        // non-finite sample leaves as 0, not NaN.
        if (gain == 0.0f) {
            delay_[i] = complex_t{0.0f, 0.0f};
        }
    }
    averagePower_ = average;
    holdCounter_ = hold;
    heldGain_ = gain;

    std::copy_n(delay_.begin(), n, samples);
    // The last two input samples, not yet scaled, lead the next block.
    delay_[0] = delay_[n];
    delay_[1] = delay_[n + 1];
}
