#include "Veltrix.RdsView/CustomControls/ConstellationGeometry.h"

namespace constellation {

Scales ScalesFor(double w, double h, float xRange, float yRange) {
    return {static_cast<float>(w / (2.0 * static_cast<double>(xRange))),
            static_cast<float>(h / (2.0 * static_cast<double>(yRange)))};
}

Corner PointCorner(float i, float q, Scales scales, double w, double h) {
    // The offsets in single precision, as the points themselves are.
    const float dx = -q * scales.x;
    const float dy = i * scales.y;
    return {w / 2.0 + static_cast<double>(dx), h / 2.0 + static_cast<double>(dy)};
}

}  // namespace constellation
