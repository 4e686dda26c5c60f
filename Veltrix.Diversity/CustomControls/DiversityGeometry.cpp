#include "Veltrix.Diversity/CustomControls/DiversityGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace diversity_pad {

namespace {

// Half to even, as the lists' decimal steps are meant to be read.
double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return whole / scale;
}

}  // namespace

Layout LayoutOf(double width, double height) {
    return {width / 2, height / 2, std::min(width / 2, height / 2)};
}

int StepSizeToPrecision(float step) {
    if (step == 0.0001f) {
        return 4;
    }
    if (step == 0.001f) {
        return 3;
    }
    if (step == 0.01f) {
        return 2;
    }
    if (step == 0.1f) {
        return 1;
    }
    return 0;
}

Point Tip(double width, double height, float amplitude, float phaseDegrees) {
    const Layout l = LayoutOf(width, height);
    const double theta = (static_cast<double>(phaseDegrees) - 90.0) * std::numbers::pi / 180.0;
    const double length = static_cast<double>(std::min(amplitude, 2.0f)) * l.radius / 2;
    return {l.cx + length * std::cos(theta), l.cy + length * std::sin(theta)};
}

ReportedValues CalculateValues(const ValueInput& in) {
    const Layout l = LayoutOf(in.width, in.height);
    double phase = in.phase;
    double dx = in.x - l.cx;
    double dy = in.y - l.cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    double amplitude = static_cast<float>(d / (l.radius / 2));
    const double share = d / l.radius;
    // Outside the outer ring only the amplitude follows (capped below); the phase stays.
    if (share <= 1.0) {
        if (dx == 0.0 && dy == 0.0) {
            // atan2 of the exact centre has no direction; this gives 135°.
            dx = dy = 0.01;
        }
        phase = std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0;
        if (phase >= -90.0 && phase < 0.0) {
            phase += 360.0;
        }
    }
    if (in.amplitudeDecimals != 0) {
        amplitude = RoundTo(amplitude, in.amplitudeDecimals);
    }
    if (in.phaseDecimals != 0) {
        phase = RoundTo(phase, in.phaseDecimals);
    }
    // Taken after rounding, so a phase just under 360 that rounds up reads 360, not 0.
    amplitude = std::min(amplitude, 2.0);
    phase = std::min(phase, 360.0);

    ReportedValues out;
    // NaN compares unequal, so it is reported.
    if (!(amplitude == static_cast<double>(in.amplitude)) && !in.lockAmplitude) {
        out.amplitude = static_cast<float>(amplitude);
    }
    if (!(phase == static_cast<double>(in.phase)) && !in.lockPhase) {
        out.phase = static_cast<float>(phase);
    }
    return out;
}

}  // namespace diversity_pad
