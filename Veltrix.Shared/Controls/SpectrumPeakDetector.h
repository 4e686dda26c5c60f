#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SpectrumTypes.h"

// Finds the strong peaks of one row of bins and keeps the ones found again frame after frame,
// so that a marker shows only for a steady signal and vanishes as soon as a frame misses it.
class SpectrumPeakDetector {
public:
    // Peaks closer than this many columns merge into the highest of them.
    static constexpr int32_t MinimumSeparation = 11;

    void Detect(const float* bins, size_t count, float threshold, int32_t lingerFrames);
    void Clear();

    const std::vector<SpectrumPeak>& Peaks() const { return _peaks; }
    const std::vector<SpectrumPeak>& LingeringPeaks() const { return _lingeringPeaks; }

private:
    std::vector<SpectrumPeak> _peaks;
    std::vector<SpectrumPeak> _lingeringPeaks;
};
