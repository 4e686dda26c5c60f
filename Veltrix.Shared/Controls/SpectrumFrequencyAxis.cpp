#include "SpectrumFrequencyAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Veltrix.Shared/SaturatingCast.h"

float SpectrumFrequencyAxis::NearestDivision(float target) {
    float best = Divisions[0];
    float bestDistance = std::fabs(target - best);
    for (const float entry : Divisions) {
        const float distance = std::fabs(target - entry);
        if (distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

bool SpectrumFrequencyAxis::Calculate(int64_t low, int64_t high, float hzPerPixel) {
    if (!(low < high)) {
        return false;
    }
    const float divStep = NearestDivision(8.0f * hzPerPixel);
    _mDivStep = TruncateSaturating<int32_t>(divStep * 5.0f * 1000.0f + 0.5f);
    _gridStep = 2.0f * static_cast<float>(_mDivStep);
    _divStep = divStep;
    const double q = std::floor(static_cast<double>(static_cast<float>(low) / divStep));
    _firstMark = low < 0 ? divStep * q : (q + 1) * divStep;
    _markStart = low;
    _markEnd = high;
    // The ends of the visible range come out of float arithmetic and may miss a mark lying on
    // them by a few hertz (a window kept 10 Hz inside the band does): a mark within a pixel and
    // a half of either end still counts, so the axis keeps its end labels.
    constexpr int64_t mostSlack = 1'000'000'000'000;
    _edgeSlack =
        std::clamp<int64_t>(TruncateSaturating<int64_t>(1.5 * static_cast<double>(hzPerPixel)), 0, mostSlack);
    return true;
}

std::vector<SpectrumFrequencyAxis::Mark> SpectrumFrequencyAxis::Marks(float zoomFactor, double width,
                                                                      uint64_t span) const {
    std::vector<Mark> marks;
    if (_divStep == 0 || span == 0 || _mDivStep <= 0) {
        return marks;
    }
    // A half-hertz division would advance by nothing after truncation.
    const int64_t advance = std::max<int64_t>(1, TruncateSaturating<int64_t>(_divStep));
    int64_t first = TruncateSaturating<int64_t>(_firstMark);
    if (first - advance >= _markStart - _edgeSlack) {
        first -= advance;
    }
    const int64_t last = _markEnd + _edgeSlack;
    if (first > last ||
        static_cast<uint64_t>(last - first) / static_cast<uint64_t>(advance) >= MaximumMarks) {
        return marks;
    }
    const double perHz = zoomFactor * width / static_cast<double>(span);
    const int64_t gridStep = TruncateSaturating<int64_t>(_gridStep);
    for (int64_t m = first; m <= last; m += advance) {
        Mark mark;
        mark.frequency = m;
        mark.x = perHz * static_cast<double>(m - _markStart);
        const int64_t key = TruncateSaturating<int64_t>(std::fabs(static_cast<double>(m) * 1000.0) + 0.5);
        mark.longTick = key % _mDivStep == 0;
        mark.labelled = gridStep > 0 && key % gridStep == 0;
        marks.push_back(mark);
    }
    return marks;
}
