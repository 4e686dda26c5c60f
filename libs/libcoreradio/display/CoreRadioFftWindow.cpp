/*
 * Computes the real-valued taper that IQ frames are multiplied by before their FFT, and the gain
 * that restores the level it takes away. The display worker builds the coefficients and fetches
 * the gain when its settings change, then applies the coefficients to each frame and the gain to
 * the transformed values. Nothing is kept between calls, so coefficients and gain must be
 * requested for the same type.
 */
#include "display/CoreRadioFftWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::vector<float> CoreRadioFftWindow::Build(WindowType type, uint32_t count) {
    std::vector<float> w(count);
    if (count == 0) {
        return w;
    }
    if (count == 1) {
        // A single coefficient: the window's centre.
        w[0] = 1.0f;
        return w;
    }
    // Dividing by count - 1 puts both ends of the curve on real samples: with count 5, Sin3 gives
    // 0, 0.354, 1, 0.354, 0. A count of 1 would divide by zero, hence the early return.
    const double m = static_cast<double>(count - 1);
    for (uint32_t n = 0; n < count; ++n) {
        const double t = static_cast<double>(n);
        switch (type) {
            case Sin3: {
                const auto s = static_cast<float>(std::sin(kPi * t / m));
                w[n] = s * s * s;
                break;
            }
            case Sin5: {
                const auto s = static_cast<float>(std::sin(kPi * t / m));
                w[n] = s * s * s * s * s;
                break;
            }
            case Nuttall:
                w[n] = static_cast<float>(0.355768 - 0.487396 * std::cos(2.0 * kPi * t / m) +
                                          0.144232 * std::cos(4.0 * kPi * t / m) -
                                          0.012604 * std::cos(6.0 * kPi * t / m));
                break;
            case FlatTop:
                // Averages about 1 rather than peaking there; the centre reaches about 4.7.
                w[n] = static_cast<float>(1.0 - 1.937740463 * std::cos(2.0 * kPi * t / m) +
                                          1.32530735 * std::cos(4.0 * kPi * t / m) -
                                          0.432069759 * std::cos(6.0 * kPi * t / m) -
                                          0.000151755802 * std::cos(10.0 * kPi * t / m));
                break;
            default: {
                const float a = static_cast<float>(n) * 6.2831855f / static_cast<float>(count - 1);
                w[n] = 0.35875f - 0.48829f * std::cos(a) + 0.14128f * std::cos(2.0f * a) -
                       0.01168f * std::cos(3.0f * a);
                break;
            }
        }
    }
    return w;
}

void CoreRadioFftWindow::Apply(complex_t* out, const complex_t* in, const std::vector<float>& window,
                               uint32_t count) {
    if (out == nullptr || in == nullptr) {
        return;
    }
    // Entries of out past the shorter length keep their old contents.
    const auto n = std::min<uint64_t>(count, window.size());
    for (uint64_t i = 0; i < n; ++i) {
        out[i].re = in[i].re * window[i];
        out[i].im = in[i].im * window[i];
    }
}

float CoreRadioFftWindow::GetCorrectionFactor(WindowType type) {
    switch (type) {
        case Sin3:
            // Roughly the reciprocal of the window's mean: sine cubed averages 4 / (3 pi) =
            // 0.4244, and 1 / 0.4244 = 2.356.
            return 2.35627f;
        case Sin5:
            return 2.94551f;
        case Nuttall:
            return 2.81136f;
        case FlatTop:
            return 1.0f;
        case Blackman:
            return 2.38095f;
        default:
            return 1.0f;
    }
}
