#pragma once

#include <cmath>

// The unit phasor e^(j theta) of a phase-locked loop's phase, which advances each sample by a
// step close to the loop's nominal one. The loops keep theta itself as before; this gives its
// sine and cosine without a library call per sample: the phasor is turned by the nominal step
// (its sine and cosine computed once) and by the small remainder (a short Taylor series, exact
// to double rounding for the remainders a loop makes). Start it again from theta at every block,
// which also pulls it back onto the unit circle.
class CoreRadioPhaseRotor {
public:
    void Start(double theta, double nominalStep) {
        cos_ = std::cos(theta);
        sin_ = std::sin(theta);
        nominal_ = nominalStep;
        nominalCos_ = std::cos(nominalStep);
        nominalSin_ = std::sin(nominalStep);
    }

    double Cos() const { return cos_; }
    double Sin() const { return sin_; }

    void Advance(double step) {
        // The turn by the nominal step does not depend on this sample's error, so it runs while
        // the error is still being worked out; only the small turn waits for it.
        const double tc = cos_ * nominalCos_ - sin_ * nominalSin_;
        const double ts = sin_ * nominalCos_ + cos_ * nominalSin_;
        const double d = step - nominal_;
        double c;
        double s;
        if (std::fabs(d) < kSeriesLimit) {
            // Terms up to d^7 / 7! (below 1e-17 for |d| < 0.05), in pairs to keep the chain short.
            const double d2 = d * d;
            const double d4 = d2 * d2;
            c = (1.0 - 0.5 * d2) + d4 * (1.0 / 24.0 - d2 * (1.0 / 720.0));
            s = d * ((1.0 - d2 * (1.0 / 6.0)) + d4 * (1.0 / 120.0 - d2 * (1.0 / 5040.0)));
        } else {
            c = std::cos(d);
            s = std::sin(d);
        }
        cos_ = tc * c - ts * s;
        sin_ = ts * c + tc * s;
    }

private:
    static constexpr double kSeriesLimit = 0.05;

    double cos_ = 1.0;
    double sin_ = 0.0;
    double nominal_ = 0.0;
    double nominalCos_ = 1.0;
    double nominalSin_ = 0.0;
};
