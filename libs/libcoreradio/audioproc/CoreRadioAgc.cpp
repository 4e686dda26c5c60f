#include "audioproc/CoreRadioAgc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float kOutputScale = 1.0e-6f;
constexpr float kNonFiniteLevel = 1.0e-7f;
constexpr float kLevelFloor = 1.0e-12f;

bool IsUsableTime(float ms) {
    return std::isfinite(ms) && ms >= 0.0f;
}

}  // namespace

bool CoreRadioAgc::Configure(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0) {
        return false;
    }
    sampleRate_ = sampleRate;
    setupNeeded_ = true;
    return true;
}

void CoreRadioAgc::SetRefLevel(uint32_t level) {
    // In float, so levels below 20 give a ratio between 0.5 and 1 instead of wrapping.
    ref_ = std::log10((static_cast<float>(level) - 20.0f) / 200.0f * 5.0f + 1.0f);
}

bool CoreRadioAgc::SetMaxGain(float maxGainExponent) {
    if (!std::isfinite(maxGainExponent)) {
        return false;
    }
    maxGainExponent = std::min(maxGainExponent, kMaxGainExponentLimit);
    if (maxGainExponent != maxGain_) {
        maxGain_ = maxGainExponent;
        setupNeeded_ = true;
    }
    return true;
}

bool CoreRadioAgc::SetAttack(float milliseconds) {
    if (!IsUsableTime(milliseconds)) {
        return false;
    }
    if (milliseconds != attack_) {
        attack_ = milliseconds;
        setupNeeded_ = true;
    }
    return true;
}

bool CoreRadioAgc::SetRelease(float milliseconds) {
    if (!IsUsableTime(milliseconds)) {
        return false;
    }
    if (milliseconds != release_) {
        release_ = milliseconds;
        setupNeeded_ = true;
    }
    return true;
}

bool CoreRadioAgc::SetHold(float milliseconds) {
    if (!IsUsableTime(milliseconds)) {
        return false;
    }
    if (milliseconds != hold_) {
        hold_ = milliseconds;
        setupNeeded_ = true;
    }
    return true;
}

void CoreRadioAgc::Reset() {
    holdCounter_ = 0;
    gainExp_ = 0.0f;
    lastGain_ = 0.0f;
    lastLevel_ = 0.0f;
    lastError_ = 0.0f;
}

float CoreRadioAgc::TimeConst(float milliseconds) const {
    if (milliseconds <= 0.0f) {
        return 1.0f;
    }
    return 1.0f - std::pow(10.0f, -samplePeriod_ / (milliseconds / 1000.0f));
}

int32_t CoreRadioAgc::HoldTc(float milliseconds) const {
    if (samplePeriod_ <= 0.0f || milliseconds <= 0.0f) {
        return 0;
    }
    const double samples = (static_cast<double>(milliseconds) / 1000.0) / samplePeriod_;
    if (!(samples < static_cast<double>(std::numeric_limits<int32_t>::max()))) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(samples);
}

void CoreRadioAgc::Setup() {
    samplePeriod_ = sampleRate_ > 0.0 ? static_cast<float>(1.0 / sampleRate_) : 0.0f;
    attackCoef_ = TimeConst(attack_);
    releaseCoef_ = TimeConst(release_);
    holdLength_ = HoldTc(hold_);
    Reset();
}

void CoreRadioAgc::Execute(CoreRadioBuffer<float>& buffer) {
    if (setupNeeded_) {
        Setup();
        setupNeeded_ = false;
    }
    if (buffer.data == nullptr) {
        return;
    }

    float g = gainExp_;
    float gain = lastGain_;
    float level = lastLevel_;
    float error = lastError_;
    int32_t hold = holdCounter_;
    const float ref = ref_;
    const float maxGain = maxGain_;
    const float attackCoef = attackCoef_;
    const float releaseCoef = releaseCoef_;
    const int32_t holdLength = holdLength_;
    float* x = buffer.data;

    for (uint64_t i = 0; i < buffer.length; ++i) {
        gain = std::pow(10.0f, g);
        float v = std::fabs(x[i] * gain);
        if (std::isnan(v) || v > std::numeric_limits<float>::max()) {
            v = kNonFiniteLevel;
        }
        x[i] = gain * x[i] * kOutputScale;
        level = std::log10(v + kLevelFloor);
        error = ref - level;
        if (error > 0.0f) {
            if (hold >= 1) {
                --hold;
            } else {
                g += error * releaseCoef;
            }
        } else {
            hold = holdLength;
            g += error * attackCoef;
        }
        if (g > maxGain) {
            g = maxGain;
        }
    }

    gainExp_ = g;
    lastGain_ = gain;
    lastLevel_ = level;
    lastError_ = error;
    holdCounter_ = hold;
}
