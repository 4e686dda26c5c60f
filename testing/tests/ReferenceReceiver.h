#pragma once

// A deliberately plain receiver used only to check the signal generator against the measurement
// functions: mix the wanted station to 0 Hz, low-pass filter, decimate, demodulate. It shares no
// code with the generator or with the engine.

#include <cmath>
#include <complex>
#include <span>
#include <vector>

namespace veltrix::testing::reference {

using cd = std::complex<double>;

// Windowed-sinc low-pass (Blackman), unity gain at DC.
inline std::vector<double> LowPassTaps(double sampleRate, double cutoffHz, int taps) {
    const double pi = std::acos(-1.0);
    std::vector<double> h(static_cast<size_t>(taps));
    const double fc = cutoffHz / sampleRate;
    const double mid = (taps - 1) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double t = i - mid;
        const double sinc = t == 0.0 ? 2.0 * fc : std::sin(2.0 * pi * fc * t) / (pi * t);
        const double w =
            0.42 - 0.5 * std::cos(2.0 * pi * i / (taps - 1)) + 0.08 * std::cos(4.0 * pi * i / (taps - 1));
        h[static_cast<size_t>(i)] = sinc * w;
        sum += h[static_cast<size_t>(i)];
    }
    for (double& v : h) {
        v /= sum;
    }
    return h;
}

// Shifts the station at offsetHz down to 0 Hz, filters and keeps every `decimation`-th sample.
inline std::vector<cd> Downconvert(std::span<const std::complex<float>> iq, double sampleRate,
                                   double offsetHz, double cutoffHz, int decimation, int taps = 401) {
    const double pi = std::acos(-1.0);
    const std::vector<double> h = LowPassTaps(sampleRate, cutoffHz, taps);
    std::vector<cd> mixed(iq.size());
    for (size_t n = 0; n < iq.size(); ++n) {
        // Exact phase from the sample index, no running oscillator.
        const double cycles = std::fmod(static_cast<double>(n) * (offsetHz / sampleRate), 1.0);
        mixed[n] = cd(iq[n].real(), iq[n].imag()) * std::polar(1.0, -2.0 * pi * cycles);
    }
    std::vector<cd> out;
    for (size_t end = h.size(); end <= mixed.size(); end += static_cast<size_t>(decimation)) {
        cd acc(0.0, 0.0);
        const size_t start = end - h.size();
        for (size_t k = 0; k < h.size(); ++k) {
            acc += h[k] * mixed[start + k];
        }
        out.push_back(acc);
    }
    return out;
}

inline std::vector<float> EnvelopeAc(const std::vector<cd>& z) {
    double mean = 0.0;
    for (const auto& v : z) {
        mean += std::abs(v);
    }
    mean /= static_cast<double>(z.size());
    std::vector<float> out(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        out[i] = static_cast<float>(std::abs(z[i]) - mean);
    }
    return out;
}

// Phase step per sample, in radians.
inline std::vector<float> Discriminator(const std::vector<cd>& z) {
    std::vector<float> out(z.size() > 1 ? z.size() - 1 : 0);
    for (size_t i = 1; i < z.size(); ++i) {
        out[i - 1] = static_cast<float>(std::arg(z[i] * std::conj(z[i - 1])));
    }
    return out;
}

inline std::vector<float> RealPart(const std::vector<cd>& z) {
    std::vector<float> out(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        out[i] = static_cast<float>(z[i].real());
    }
    return out;
}

inline std::vector<std::complex<float>> ToFloat(const std::vector<cd>& z) {
    std::vector<std::complex<float>> out(z.size());
    for (size_t i = 0; i < z.size(); ++i) {
        out[i] = {static_cast<float>(z[i].real()), static_cast<float>(z[i].imag())};
    }
    return out;
}

}  // namespace veltrix::testing::reference
