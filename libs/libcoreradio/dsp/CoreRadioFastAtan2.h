#pragma once

#include <cmath>

// atan2 without a library call, for the per-sample loops of the FM discriminators and phase
// detectors: the octant is reduced to a ratio in [0, 1], whose arctangent comes from an odd
// polynomial of degree 9 (worst error about 1e-5 rad over the whole circle; exactly 0 at 0, and
// odd, so a phase-locked loop sees no bias from it). Written with selects rather than branches so
// that a loop over blocks can be vectorised.
//
// Signed zeros are read as std::atan2 reads them: (+0, +0) gives 0, (+0, -0) gives pi and (-0, -0)
// gives -pi, so a loop fed nothing but zeros sees the same errors as before (and no false lock).
// A NaN in either argument gives NaN.
template <typename T>
inline T CoreRadioFastAtan2(T y, T x) {
    constexpr T kHalfPi = static_cast<T>(1.57079632679489661923);
    constexpr T kPi = static_cast<T>(3.14159265358979323846);
    const T ax = std::fabs(x);
    const T ay = std::fabs(y);
    const bool steep = ay > ax;
    const T hi = steep ? ay : ax;
    const T lo = steep ? ax : ay;
    const T z = hi == T(0) ? T(0) : lo / hi;
    const T z2 = z * z;
    const T z4 = z2 * z2;
    // c1 z + c3 z^3 + ... + c9 z^9, its terms in pairs to keep the chain short.
    T a = z * ((static_cast<T>(0.9998660) + z2 * static_cast<T>(-0.3302995)) +
               z4 * ((static_cast<T>(0.1801410) + z2 * static_cast<T>(-0.0851330)) +
                     z4 * static_cast<T>(0.0208351)));
    a = steep ? kHalfPi - a : a;
    a = std::signbit(x) ? kPi - a : a;
    return std::signbit(y) ? -a : a;
}
