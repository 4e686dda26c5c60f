/*
 * Builds FIR taps from windowed sincs. LowPass does the common work: it checks the tap count and
 * rate, clamps the cut-off and normalises the sum, and both band-pass designs call it and then
 * shift its taps in frequency about their centre. HalfBand stands apart, with its own checks and a
 * Kaiser window. Every design writes to out only after its last check has passed, so a failed call
 * leaves the old taps in place.
 */
#include "dsp/CoreRadioFilterDesign.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

}  // namespace

bool CoreRadioFilterDesign::IsValidRate(double fs) {
    return std::isfinite(fs) && fs > 0.0;
}

std::vector<float> CoreRadioFilterDesign::BlackmanHarris(uint32_t n) {
    std::vector<float> w(n);
    // A single point would make the divisor n - 1 zero.
    if (n == 1) {
        w[0] = 1.0f;
        return w;
    }
    const float twoPi = 6.2831855f;
    for (uint32_t i = 0; i < n; ++i) {
        const float t = twoPi * static_cast<float>(i) / static_cast<float>(n - 1);
        w[i] = 0.35875f - 0.48829f * std::cos(t) + 0.14128f * std::cos(t + t) - 0.01168f * std::cos(3.0f * t);
    }
    return w;
}

double CoreRadioFilterDesign::ClampCutoff(double cutoff, double fs) {
    const double lowest = kMinCutoffFraction * fs;
    if (!(cutoff >= lowest)) {  // also catches NaN
        return lowest;
    }
    // At fs = 48000 a cut-off of 30000 becomes 24000, and so does +infinity.
    return std::min(cutoff, 0.5 * fs);
}

bool CoreRadioFilterDesign::LowPass(std::vector<float>& out, uint32_t taps, double cutoff, double fs) {
    if (taps == 0 || taps > kMaxTaps || !IsValidRate(fs)) {
        return false;
    }
    const double wc = kTwoPi * ClampCutoff(cutoff, fs) / fs;
    const std::vector<float> w = BlackmanHarris(taps);
    const double centre = (static_cast<double>(taps) - 1.0) / 2.0;
    std::vector<float> p(taps);
    double sum = 0.0;
    for (uint32_t i = 0; i < taps; ++i) {
        const double k = static_cast<double>(i) - centre;
        // wc is the limit of sin(wc k) / k at k = 0. Only an odd tap count reaches it; with an
        // even count every k is a half-integer.
        const float v = k == 0.0 ? static_cast<float>(wc) : static_cast<float>(std::sin(wc * k) / k);
        p[i] = v * w[i];
        sum += p[i];
    }
    // With the cut-off in (0, fs/2] the sum is close to pi times the window's centre weight and
    // never zero; guard anyway so that no caller can be handed a non-finite tap.
    if (!(std::abs(sum) > 1e-30) || !std::isfinite(sum)) {
        return false;
    }
    for (float& v : p) {
        v = static_cast<float>(v / sum);
    }
    out = std::move(p);
    return true;
}

namespace {

// Modified Bessel function of the first kind, order 0 (its power series; all terms positive).
double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 500 && term > 1e-17 * sum; ++k) {
        // Term k is ((x/2)^k / k!)^2, so each follows from the one before by the factor (x /
        // 2k)^2, without a factorial that could overflow.
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

}  // namespace

// A count of 4k + 3 makes the centre index odd. With 7 taps the centre is 3 and the non-zero taps
// are 0, 2, 3, 4 and 6. The limit on beta keeps BesselI0 within the range of a double.
bool CoreRadioFilterDesign::HalfBand(std::vector<float>& out, uint32_t taps, double beta) {
    if (taps < 3 || taps > kMaxTaps || taps % 4 != 3 || !std::isfinite(beta) || beta < 0.0 || beta > 700.0) {
        return false;
    }
    const uint32_t centre = (taps - 1) / 2;
    const double norm = BesselI0(beta);
    std::vector<double> p(taps, 0.0);
    double sum = 0.0;
    for (uint32_t k = 0; k <= centre; ++k) {
        // Even distances keep this exact 0 instead of a rounded sine: CoreRadioFirDecim compares
        // these taps with 0 to recognise a half-band filter.
        double v = 0.0;
        if (k == 0) {
            v = 0.5;
        } else if (k % 2 == 1) {
            const double r = static_cast<double>(k) / centre;
            const double window = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
            // sin(pi k / 2) is +1 or -1 for odd k.
            v = ((k % 4 == 1) ? 1.0 : -1.0) / (kPi * k) * window;
        }
        p[centre + k] = v;
        p[centre - k] = v;
        // Every tap but the centre appears twice, once on each side.
        sum += k == 0 ? v : 2.0 * v;
    }
    out.assign(taps, 0.0f);
    for (uint32_t i = 0; i < taps; ++i) {
        out[i] = static_cast<float>(p[i] / sum);
    }
    return true;
}

bool CoreRadioFilterDesign::BandPass(std::vector<float>& out, uint32_t taps, double lo, double hi,
                                     double fs) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        return false;
    }
    // Edges 300 and 2700, in either order, give a half width of 1200 and a centre of 1500. Equal
    // edges give 0, which LowPass raises to its minimum.
    const double half = std::abs(hi - lo) / 2.0;
    const double centreFrequency = std::min(lo, hi) + half;
    std::vector<float> p;
    if (!LowPass(p, taps, half, fs)) {
        return false;
    }
    const double w0 = kTwoPi * centreFrequency / fs;
    const double centre = (static_cast<double>(taps) - 1.0) / 2.0;
    for (uint32_t i = 0; i < taps; ++i) {
        // The cosine splits the low-pass into copies at +w0 and -w0 of half the gain each; the
        // factor 2 restores unit gain.
        p[i] = static_cast<float>(p[i] * 2.0 * std::cos((static_cast<double>(i) - centre) * w0));
    }
    out = std::move(p);
    return true;
}

bool CoreRadioFilterDesign::ComplexBandPass(std::vector<complex_t>& out, uint32_t taps, double cutoff,
                                            double shift, double fs) {
    if (!std::isfinite(shift)) {
        return false;
    }
    std::vector<float> p;
    if (!LowPass(p, taps, cutoff, fs)) {
        return false;
    }
    const double centre = (static_cast<double>(taps) - 1.0) / 2.0;
    out.resize(taps);
    for (uint32_t i = 0; i < taps; ++i) {
        // t = p (cos phi - j sin phi), phi = -2 pi shift (i - c) / fs
        const double phi = -kTwoPi * shift * (static_cast<double>(i) - centre) / fs;
        out[i].re = static_cast<float>(p[i] * std::cos(phi));
        out[i].im = static_cast<float>(-p[i] * std::sin(phi));
    }
    return true;
}

bool CoreRadioFilterDesign::SanitiseBandEdges(double& lo, double& hi, double fs, double minWidth) {
    if (!IsValidRate(fs)) {
        return false;
    }
    const double nyquist = 0.5 * fs;
    // A width of at most nyquist guarantees that nyquist - minWidth below is not negative.
    minWidth = std::clamp(std::isfinite(minWidth) ? minWidth : 0.0, 0.0, nyquist);
    double a = std::isfinite(lo) ? std::clamp(lo, 0.0, nyquist) : 0.0;
    double b = std::isfinite(hi) ? std::clamp(hi, 0.0, nyquist) : nyquist;
    if (a > b) {
        std::swap(a, b);
    }
    // The upper edge moves first, and the lower one only when there is no room above: at fs = 8000
    // with minWidth 100, 3950 ... 3980 would end at 4050 and becomes 3900 ... 4000.
    if (b - a < minWidth) {
        b = a + minWidth;
        if (b > nyquist) {
            b = nyquist;
            a = nyquist - minWidth;
        }
    }
    // Must be compared before lo and hi are overwritten. Swapped, clamped or NaN edges all make it
    // false.
    const bool unchanged = a == lo && b == hi;
    lo = a;
    hi = b;
    return unchanged;
}
