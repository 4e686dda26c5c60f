#pragma once

namespace constellation {

// Half the signal range shown across the control, the same for I and Q: a point whose Q is this
// large lies on the left or right edge. Matched to the level at which the engine's RDS
// demodulator hands out its symbol points.
inline constexpr float Range = 0.000001f;

struct Scales {
    float x = 0;
    float y = 0;
};

struct Corner {
    double x = 0;
    double y = 0;
};

// Pixels per signal unit across a control of width w and height h.
Scales ScalesFor(double w, double h, float xRange = Range, float yRange = Range);
// The top-left corner of the 1 x 1 square of the point (i, q): Q grows to the left, I downwards.
Corner PointCorner(float i, float q, Scales scales, double w, double h);

}  // namespace constellation
