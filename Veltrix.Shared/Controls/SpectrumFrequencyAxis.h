#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The frequency marks of the spectrum's axis: a division from a fixed table near the frequency
// covered by 8 pixels, long ticks every 5 divisions and labels with grid lines every 10.
class SpectrumFrequencyAxis {
public:
    struct Mark {
        int64_t frequency = 0;
        double x = 0;
        bool longTick = false;
        bool labelled = false;
    };

    static constexpr std::array<float, 16> Divisions = {0.5f, 1,   2,    5,    10,   20,    50,    100,
                                                        200,  500, 1000, 2000, 5000, 10000, 20000, 50000};
    // More marks than any screen can show means a runaway span; the axis then stays empty.
    static constexpr uint64_t MaximumMarks = 100000;

    // The table entry nearest to the target; on a tie the earlier, smaller one.
    static float NearestDivision(float target);

    // Recomputes the marks for the visible range; changes nothing unless low < high.
    bool Calculate(int64_t low, int64_t high, float hzPerPixel);

    // The marks of the last calculation, placed for the given zoom factor, width and span; a
    // mark a pixel and a half outside either end is among them (its label is kept inside).
    std::vector<Mark> Marks(float zoomFactor, double width, uint64_t span) const;

    float divStep() const { return _divStep; }
    int32_t mDivStep() const { return _mDivStep; }
    float gridStep() const { return _gridStep; }
    double firstMark() const { return _firstMark; }
    int64_t markStart() const { return _markStart; }
    int64_t markEnd() const { return _markEnd; }

private:
    int64_t _markStart = 0;
    int64_t _markEnd = 0;
    int64_t _edgeSlack = 0;
    float _divStep = 0;
    int32_t _mDivStep = 0;
    float _gridStep = 0;
    double _firstMark = 0;
};
