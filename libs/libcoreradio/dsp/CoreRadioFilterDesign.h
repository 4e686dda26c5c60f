#pragma once

#include <cstdint>
#include <vector>

#include "threading/CoreRadioComplex.h"

// Windowed-sinc filter designs shared by the engine's filters. Every design but the half-band
// one uses the four-term Blackman-Harris window and is normalised to unit gain at zero frequency before it is
// shifted to its pass band.
//
// Designs never produce a non-finite tap: a cut-off that is zero, negative or above half the
// rate is clamped into (0, fs/2]; a rate or tap count that cannot be designed for makes the
// design fail (false) and leaves the output untouched, so the caller keeps its previous filter.
class CoreRadioFilterDesign {
public:
    // Longest filter any design makes.
    static constexpr uint32_t kMaxTaps = 1u << 20;
    // Smallest cut-off a design uses, as a fraction of the rate.
    static constexpr double kMinCutoffFraction = 1e-6;

    // w[i] = 0.35875 - 0.48829 cos t + 0.14128 cos 2t - 0.01168 cos 3t, t = 2 pi i / (n - 1),
    // in single precision. n = 1 gives the single value 1.
    static std::vector<float> BlackmanHarris(uint32_t n);

    // Low-pass prototype of `taps` taps with cut-off `cutoff` at rate `fs`: sinc (without the
    // factor pi, which the normalisation removes) times the window, divided by the sum of the
    // taps. The centre is (taps - 1) / 2; odd tap counts give a symmetric, linear-phase filter.
    static bool LowPass(std::vector<float>& out, uint32_t taps, double cutoff, double fs);

    // Half-band low-pass of `taps` taps (4k + 3, so that the centre tap is the only non-zero one
    // at an odd index): sinc at a quarter of the rate times a Kaiser window of shape `beta`, the
    // zeros exactly 0, mirrored exactly and normalised to unit gain at zero frequency. Its
    // response is symmetric about a quarter of the rate (-6 dB there), which lets a decimator by 2
    // skip every second tap. False for other tap counts or a beta that is not finite and >= 0.
    static bool HalfBand(std::vector<float>& out, uint32_t taps, double beta);

    // Real band-pass from lo to hi (Hz): a low-pass of half the width, multiplied by
    // 2 cos((i - c) w0) with w0 at the band centre; unit gain in the middle of the band. The
    // edges may come in either order; equal edges give the narrowest band the design allows.
    static bool BandPass(std::vector<float>& out, uint32_t taps, double lo, double hi, double fs);

    // Complex band-pass: the low-pass prototype times e^(+j 2 pi shift (i - c) / fs), passing
    // shift - cutoff ... shift + cutoff of positive frequency and rejecting the negative side.
    static bool ComplexBandPass(std::vector<complex_t>& out, uint32_t taps, double cutoff, double shift,
                                double fs);

    // Clamps a cut-off into [kMinCutoffFraction fs, fs / 2] (NaN becomes the minimum).
    static double ClampCutoff(double cutoff, double fs);

    // For settings that hold a pass band: orders the two edges, keeps them inside [0, fs / 2]
    // and separates them by at least minWidth. Returns true when the edges were already valid.
    // Rates that are not positive leave the edges as they are and return false.
    static bool SanitiseBandEdges(double& lo, double& hi, double fs, double minWidth);

    static bool IsValidRate(double fs);
};
