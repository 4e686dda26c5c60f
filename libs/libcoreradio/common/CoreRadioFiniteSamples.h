#pragma once

#include <cmath>
#include <cstdint>

// Replaces every NaN and infinity among `count` samples by 0; returns how many there were. The
// last guard before samples leave the engine (sound card, host callbacks, recordings), where a
// non-finite value turns into a full-scale click or a damaged file.
inline uint64_t CoreRadioReplaceNonFinite(float* samples, uint64_t count) {
    if (samples == nullptr) {
        return 0;
    }
    uint64_t replaced = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) {
            samples[i] = 0.0f;
            ++replaced;
        }
    }
    return replaced;
}
