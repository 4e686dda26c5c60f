/*
 * Mutes audio block by block according to the level of the complex samples it came from. Measure
 * leaves its decision in closed_, and Apply copies it to muted_ and scales the audio.
 */
#include "demod/CoreRadioProcessorSquelch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/CoreRadioIqMeasureSignal.h"

void CoreRadioProcessorSquelch::SetEnable(bool enable) {
    enable_.store(enable, std::memory_order_release);
    // Cleared after the flag: in the other order an Apply that still saw the squelch enabled could
    // set muted again, and later blocks would not clear it.
    muted_.store(false, std::memory_order_release);
}

void CoreRadioProcessorSquelch::SetThreshold(float dbm) {
    if (std::isnan(dbm)) {
        return;
    }
    if (threshold_.load(std::memory_order_acquire) != dbm) {
        threshold_.store(dbm, std::memory_order_release);
    }
}

bool CoreRadioProcessorSquelch::Measure(const CoreRadioBuffer<complex_t>& block, uint64_t count,
                                        float gainCorrection) {
    if (!enable_.load(std::memory_order_acquire)) {
        return false;
    }
    // Clamped before narrowing, since a count of 2^32 would otherwise wrap to 0.
    const auto n =
        static_cast<unsigned int>(std::min<uint64_t>(count, std::numeric_limits<unsigned int>::max()));
    const float level = CoreRadioIqMeasureSignal::GetDbmRMS(block, n, gainCorrection);
    closed_.store(threshold_.load(std::memory_order_acquire) > level, std::memory_order_release);
    return true;
}

void CoreRadioProcessorSquelch::Apply(bool measured, CoreRadioBuffer<float>& audio, uint64_t count) {
    if (!measured) {
        return;
    }
    if (!enable_.load(std::memory_order_acquire)) {
        return;  // disabled meanwhile: SetEnable has cleared muted, keep it so
    }
    const bool closed = closed_.load(std::memory_order_acquire);
    muted_.store(closed, std::memory_order_release);
    // A disable may land between the check above and the store, which would then overwrite its
    // cleared muted.
    if (!enable_.load(std::memory_order_acquire)) {
        muted_.store(false, std::memory_order_release);
    }
    if (!closed || audio.data == nullptr) {
        return;
    }
    const uint64_t n = std::min(count, audio.length);
    for (uint64_t i = 0; i < n; ++i) {
        audio.data[i] = static_cast<float>(static_cast<double>(audio.data[i]) * kMuteFactor);
    }
}
