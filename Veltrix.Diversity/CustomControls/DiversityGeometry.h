#pragma once

#include <optional>

// The polar pad's maths, kept apart from drawing so it is checked without a window. Phase 0°
// points up and grows clockwise on screen; the inner ring is amplitude 1, the outer ring 2.
namespace diversity_pad {

struct Layout {
    double cx = 0;
    double cy = 0;
    double radius = 0;  // the outer ring
};

Layout LayoutOf(double width, double height);

// Decimals a computed value is rounded to for a step of the step lists; 0 (no rounding) for any
// other step, the "Disabled" one included.
int StepSizeToPrecision(float step);

struct Point {
    double x = 0;
    double y = 0;
};

// The vector's tip for the values shown; amplitudes above 2 end on the outer ring.
Point Tip(double width, double height, float amplitude, float phaseDegrees);

// What a pointer at (x, y) proposes against the values shown.
struct ValueInput {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    float amplitude = 0;
    float phase = 0;
    int amplitudeDecimals = 0;
    int phaseDecimals = 0;
    bool lockAmplitude = false;
    bool lockPhase = false;
};

// The values to report, each only when it differs from the one shown and is not locked. The
// amplitude is reported before the phase.
struct ReportedValues {
    std::optional<float> amplitude;
    std::optional<float> phase;
};

ReportedValues CalculateValues(const ValueInput& in);

}  // namespace diversity_pad
