#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

// The unit phasor e^(j theta) of a phase-locked loop's phase, which advances each sample by a
// step close to the loop's nominal one. The loops keep theta itself as before; this gives its
// sine and cosine without a library call per sample: the phasor is turned by the nominal step
// (its sine and cosine computed once) and by the small remainder (a short Taylor series, exact
// to double rounding for the remainders a loop makes). Start it again from theta at every block,
// which also pulls it back onto the unit circle.
//
// A loop that holds its step for a short span (Fill) gets the phasors of the whole span from the
// turns by whole multiples of the nominal step, kept from Start, each times a short series of its
// small remainder: the samples of a span do not wait for one another, so the phase detector that
// follows runs for all of them at once instead of one sample's latency after the other.
class CoreRadioPhaseRotor {
public:
    // Longest span Fill takes.
    static constexpr uint32_t kMaxSpan = 32;

    void Start(double theta, double nominalStep) {
        cos_ = std::cos(theta);
        sin_ = std::sin(theta);
        nominal_ = nominalStep;
        nominalCos_ = std::cos(nominalStep);
        nominalSin_ = std::sin(nominalStep);
        spanReady_ = false;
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
        Small(d, c, s);
        cos_ = tc * c - ts * s;
        sin_ = ts * c + tc * s;
    }

    // Writes the phasors of the next n samples (n up to kMaxSpan; the current phasor first) for a
    // phase that advances by step each sample, and moves the rotor on to the sample after them.
    void Fill(double step, uint32_t n, double* cosines, double* sines) { FillSpan(step, n, cosines, sines); }
    // Fill with the phasors as floats: worked out in float from the rotor's phasor, which stays in
    // double precision, so each is within a few float roundings of Fill's (below 1e-6 rad), eight
    // to a vector. For loops that use the phasor only as floats.
    void FillFloat(double step, uint32_t n, float* cosines, float* sines) {
        FillSpan(step, n, cosines, sines);
    }

    // Turns the phasor by angle (a loop's correction at the end of a span).
    void Turn(double angle) {
        double c;
        double s;
        Small(angle, c, s);
        const double tc = cos_ * c - sin_ * s;
        sin_ = sin_ * c + cos_ * s;
        cos_ = tc;
    }

private:
    static constexpr double kSeriesLimit = 0.05;

    // cos and sin of a small angle: terms up to d^7 / 7! (below 1e-17 for |d| < 0.05), in pairs to
    // keep the chain short.
    static void Series(double d, double& c, double& s) {
        const double d2 = d * d;
        const double d4 = d2 * d2;
        c = (1.0 - 0.5 * d2) + d4 * (1.0 / 24.0 - d2 * (1.0 / 720.0));
        s = d * ((1.0 - d2 * (1.0 / 6.0)) + d4 * (1.0 / 120.0 - d2 * (1.0 / 5040.0)));
    }
    static void Small(double d, double& c, double& s) {
        if (std::fabs(d) < kSeriesLimit) {
            Series(d, c, s);
        } else {
            c = std::cos(d);
            s = std::sin(d);
        }
    }

    template <typename T>
    void FillSpan(double step, uint32_t n, T* cosines, T* sines) {
        if (n == 0) {
            return;
        }
        if (n > kMaxSpan) {
            n = kMaxSpan;
        }
        if (!spanReady_) {
            PrepareSpan();
        }
        const double d = step - nominal_;
        const double c0 = cos_;
        const double s0 = sin_;
        if (std::fabs(d) * n < kSeriesLimit) {
            if constexpr (std::is_same_v<T, float>) {
                // In float the series needs only its terms up to d^4 / 4! (cos) and d^3 / 3! (sin).
                const float cf = static_cast<float>(c0);
                const float sf = static_cast<float>(s0);
                const float df = static_cast<float>(d);
                for (uint32_t k = 0; k < n; ++k) {
                    const float x = df * static_cast<float>(static_cast<int32_t>(k));
                    const float x2 = x * x;
                    const float c = 1.0f - 0.5f * x2 + x2 * x2 * (1.0f / 24.0f);
                    const float s = x * (1.0f - x2 * (1.0f / 6.0f));
                    const float ac = spanCosF_[k] * c - spanSinF_[k] * s;
                    const float as = spanSinF_[k] * c + spanCosF_[k] * s;
                    cosines[k] = cf * ac - sf * as;
                    sines[k] = sf * ac + cf * as;
                }
            } else {
                for (uint32_t k = 0; k < n; ++k) {
                    double c;
                    double s;
                    Series(d * k, c, s);
                    const double ac = spanCos_[k] * c - spanSin_[k] * s;
                    const double as = spanSin_[k] * c + spanCos_[k] * s;
                    cosines[k] = c0 * ac - s0 * as;
                    sines[k] = s0 * ac + c0 * as;
                }
            }
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                const double c = std::cos(d * k);
                const double s = std::sin(d * k);
                const double ac = spanCos_[k] * c - spanSin_[k] * s;
                const double as = spanSin_[k] * c + spanCos_[k] * s;
                cosines[k] = static_cast<T>(c0 * ac - s0 * as);
                sines[k] = static_cast<T>(s0 * ac + c0 * as);
            }
        }
        double c;
        double s;
        Small(d * n, c, s);
        const double ac = spanCos_[n] * c - spanSin_[n] * s;
        const double as = spanSin_[n] * c + spanCos_[n] * s;
        cos_ = c0 * ac - s0 * as;
        sin_ = s0 * ac + c0 * as;
    }

    // Turns by 0 ... kMaxSpan nominal steps, each from the library (no rounding gathered).
    void PrepareSpan() {
        for (uint32_t k = 0; k <= kMaxSpan; ++k) {
            spanCos_[k] = std::cos(nominal_ * k);
            spanSin_[k] = std::sin(nominal_ * k);
            spanCosF_[k] = static_cast<float>(spanCos_[k]);
            spanSinF_[k] = static_cast<float>(spanSin_[k]);
        }
        spanReady_ = true;
    }

    double cos_ = 1.0;
    double sin_ = 0.0;
    double nominal_ = 0.0;
    double nominalCos_ = 1.0;
    double nominalSin_ = 0.0;
    double spanCos_[kMaxSpan + 1] = {};
    double spanSin_[kMaxSpan + 1] = {};
    float spanCosF_[kMaxSpan + 1] = {};
    float spanSinF_[kMaxSpan + 1] = {};
    bool spanReady_ = false;
};
