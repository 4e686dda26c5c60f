/*
 * Reduces one row of bins to well-separated peaks, then matches them by exact column with the
 * previous call's lingering list to count how long each has held. Detect rebuilds both lists on
 * each call, so a peak that one frame misses, or finds a column away, starts again from count 0.
 * An empty row clears both lists, as Clear does.
 */
#include "SpectrumPeakDetector.h"

#include <algorithm>

void SpectrumPeakDetector::Detect(const float* bins, size_t count, float threshold, int32_t lingerFrames) {
    _peaks.clear();
    if (count == 0) {
        _lingeringPeaks.clear();
        return;
    }
    float max = 0;
    float sum = 0;
    for (size_t i = 0; i < count; ++i) {
        max = std::max(max, bins[i]);
        sum += bins[i];
    }
    const float mean = sum / static_cast<float>(count);

    // Column 0 stands for "no peak yet", so a peak there does not hold off its neighbours.
    int32_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        const float v = bins[i];
        // With a maximum of 200, a mean of 40 and a threshold of 0.5, a bin has to exceed 140.
        if (!(max * threshold < v - mean)) {
            continue;
        }
        const auto column = static_cast<int32_t>(i);
        if (last == 0 || column - last >= MinimumSeparation || _peaks.empty()) {
            _peaks.push_back({column, v, 0});
            last = column;
        } else if (v > _peaks.back().power) {
            _peaks.back() = {column, v, 0};
            last = column;
        }
    }

    std::vector<SpectrumPeak> lingering;
    lingering.reserve(_peaks.size());
    for (const SpectrumPeak& peak : _peaks) {
        const auto previous = std::find_if(_lingeringPeaks.begin(), _lingeringPeaks.end(),
                                           [&](const SpectrumPeak& p) { return p.bin == peak.bin; });
        if (previous == _lingeringPeaks.end()) {
            lingering.push_back(peak);
            continue;
        }
        SpectrumPeak carried = *previous;
        // The count stops at lingerFrames, so a lasting signal never overflows it.
        if (carried.count < lingerFrames) {
            ++carried.count;
        }
        carried.power = peak.power;
        lingering.push_back(carried);
    }
    _lingeringPeaks = std::move(lingering);
}

void SpectrumPeakDetector::Clear() {
    _peaks.clear();
    _lingeringPeaks.clear();
}
