#include "audioproc/CoreRadioAgc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/CoreRadioFastExpLog.h"

namespace {

constexpr float kOutputScale = 1.0e-6f;
constexpr float kLevelFloor = 1.0e-12f;
// A sample whose scaled magnitude is not a finite float counts as this level: log10(1e-7 + 1e-12).
constexpr float kNonFiniteLevelLog = -6.99999566f;
// log10 of the largest finite float: a level above it overflowed.
constexpr float kLog10FloatMax = 38.5318394f;
// Above this level (1e-4) the floor of 1e-12 changes the logarithm by less than float rounding.
constexpr float kFloorNegligible = -4.0f;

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

float CoreRadioAgc::LevelOf(float s) {
    if (s > kFloorNegligible && s <= kLog10FloatMax) [[likely]] {
        return s;
    }
    if (!(s <= kLog10FloatMax)) {
        // Overflowing or not a number (x infinite or NaN).
        return kNonFiniteLevelLog;
    }
    return CoreRadioFastLog10(CoreRadioFastExp10(s) + kLevelFloor);
}

namespace {

// Samples the gain loop without hold works out together, and the most spans it runs sample by
// sample after spans that could not be taken the fast way (silence at the maximum gain, the
// floor): one after the first such span, twice as many after each further one in a row.
constexpr size_t kGainSpan = 64;
constexpr size_t kMaxCarefulSpans = 16;
// Lowest level the span-wise form takes. It leaves out the floor, which raises a level s by
// log10(1 + 10^(-12 - s)): at most 1.4e-6 from here up, a few float steps of s.
constexpr float kSpanFloor = -6.5f;

struct GainLoopSettings {
    float ref;
    float maxGain;
    float releaseCoef;
    float attackCoef;
};

// One sample after the other as the loop is defined: level of g + e, error against the
// reference, step, clamp to the maximum gain. Pick chooses the step (see RunWithoutHold).
template <typename Pick, typename Level>
void CarefulSpan(float* e, size_t m, const GainLoopSettings& k, Pick pick, Level levelOf, float& g, float& s,
                 float& error) {
    for (size_t i = 0; i < m; ++i) {
        s = g + e[i];
        e[i] = g;
        error = k.ref - levelOf(s);
        g = g + pick(error * k.releaseCoef, error * k.attackCoef);
        g = g > k.maxGain ? k.maxGain : g;
    }
}

// The same span carried on the error d = u - g (u = ref - e) instead of the gain: with g' = g +
// step, d' = (d + u' - u) - step, and the addition of u' - u does not wait for the step, so the
// chain from sample to sample is a product, the pick and one subtraction instead of five
// operations. The gains differ from the sample-wise form's by float rounding only (a few units
// of the last place, damped by the loop). Valid while every level is above kSpanFloor and below
// overflow and no gain passes the maximum; otherwise false, and nothing is written (the span is
// then run sample-wise).
template <typename Pick>
bool FastSpan(float* e, size_t m, const GainLoopSettings& k, Pick pick, float& g, float& s, float& error) {
    float d[kGainSpan];
    float dk = (k.ref - e[0]) - g;
    d[0] = dk;
    for (size_t i = 1; i < m; ++i) {
        const float delta = (k.ref - e[i]) - (k.ref - e[i - 1]);
        dk = (dk + delta) - pick(dk * k.releaseCoef, dk * k.attackCoef);
        d[i] = dk;
    }
    const float end = ((k.ref - e[m - 1]) - dk) + pick(dk * k.releaseCoef, dk * k.attackCoef);
    float gains[kGainSpan];
    bool usable = end <= k.maxGain;
    for (size_t i = 0; i < m; ++i) {
        gains[i] = (k.ref - e[i]) - d[i];
        const float level = k.ref - d[i];
        usable = usable & (level > kSpanFloor) & (level <= kLog10FloatMax) & (gains[i] <= k.maxGain);
    }
    if (!usable) {
        return false;
    }
    gains[0] = g;
    std::copy(gains, gains + m, e);
    g = end;
    s = k.ref - dk;
    error = dk;
    return true;
}

// The step is the error times the release coefficient above the reference and the attack
// coefficient below it; both products have the error's sign, so the one wanted is the smaller
// of the two (attack faster than release, Pick = min) or the larger (Pick = max): no comparison
// of the error on the chain.
template <typename Pick, typename Level>
void GainLoop(float* e, size_t n, const GainLoopSettings& k, Pick pick, Level levelOf, float& gain,
              float& lastLevel, float& lastError) {
    float g = gain;
    float s = g;
    float error = lastError;
    size_t careful = 0;
    size_t backOff = 1;
    for (size_t i0 = 0; i0 < n; i0 += kGainSpan) {
        const size_t m = std::min(kGainSpan, n - i0);
        if (careful > 0) {
            --careful;
        } else if (FastSpan(e + i0, m, k, pick, g, s, error)) {
            backOff = 1;
            continue;
        } else {
            careful = backOff - 1;
            backOff = std::min(2 * backOff, kMaxCarefulSpans);
        }
        CarefulSpan(e + i0, m, k, pick, levelOf, g, s, error);
    }
    if (n > 0) {
        lastLevel = levelOf(s);
        lastError = error;
    }
    gain = g;
}

}  // namespace

void CoreRadioAgc::RunWithoutHold(float* e, size_t n, float& gain, float& lastLevel, float& lastError) const {
    const GainLoopSettings settings{ref_, maxGain_, releaseCoef_, attackCoef_};
    const auto level = [](float s) { return LevelOf(s); };
    if (attackCoef_ >= releaseCoef_) {
        GainLoop(
            e, n, settings, [](float a, float b) { return std::min(a, b); }, level, gain, lastLevel,
            lastError);
    } else {
        GainLoop(
            e, n, settings, [](float a, float b) { return std::max(a, b); }, level, gain, lastLevel,
            lastError);
    }
}

void CoreRadioAgc::Execute(CoreRadioBuffer<float>& buffer) {
    if (setupNeeded_) {
        Setup();
        setupNeeded_ = false;
    }
    if (buffer.data == nullptr || buffer.length == 0) {
        return;
    }
    const size_t n = static_cast<size_t>(buffer.length);
    float* x = buffer.data;
    if (exponents_.size() < n) {
        exponents_.resize(n);
    }
    float* e = exponents_.data();

    // The level of a sample is log10(|x| gain) = log10|x| + g: the logarithms of the input do not
    // depend on the gain, so they are taken for the whole block in one vectorised pass, and the loop that
    // carries g from sample to sample is left with additions.
    CoreRadioFastLog10Magnitude(x, e, n);

    float g = gainExp_;
    float level = lastLevel_;
    float error = lastError_;
    int32_t hold = holdCounter_;
    const float ref = ref_;
    const float maxGain = maxGain_;
    const float attackCoef = attackCoef_;
    const float releaseCoef = releaseCoef_;
    const int32_t holdLength = holdLength_;

    if (holdLength == 0 && hold == 0) {
        RunWithoutHold(e, n, g, level, error);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const float s = g + e[i];
            e[i] = g;
            level = LevelOf(s);
            error = ref - level;
            // Selects rather than branches: the level swings across the reference within a few
            // samples of a carrier, which no branch predictor follows.
            const bool below = error > 0.0f;
            const bool holding = below && hold >= 1;
            hold = below ? hold - (holding ? 1 : 0) : holdLength;
            const float step = error * (below ? releaseCoef : attackCoef);
            g = holding ? g : g + step;
            g = g > maxGain ? maxGain : g;
        }
    }

    // Each sample is scaled by the gain it was measured with, again in vectorised passes.
    const float lastExponent = e[n - 1];
    CoreRadioFastExp10(e, e, n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = e[i] * x[i] * kOutputScale;
    }

    gainExp_ = g;
    lastGain_ = CoreRadioFastExp10(lastExponent);
    lastLevel_ = level;
    lastError_ = error;
    holdCounter_ = hold;
}
