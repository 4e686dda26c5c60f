// Measured responses of the filter designs: each filter object is driven with real samples
// (an impulse for the linear filters, tones for the decimators) and its response is compared with
// what the design promises: pass-band ripple, stop-band attenuation and the level at the edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFilterDesign.h"
#include "dsp/CoreRadioFirDecim.h"
#include "dsp/CoreRadioFirDecimatorReal.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioSecondOrderSection.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_filter_response_test {

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

struct Band {
    double from;
    double to;
};

struct Edge {
    double frequency;  // where the design puts the edge
    double levelDb;    // the level the response crosses there (relative to the reference gain)
    double toleranceHz;
};

// Gain in dB of a filter at frequency f (Hz, may be negative for complex filters).
using Response = std::function<double(double)>;

struct Case {
    std::string name;
    std::function<Response()> build;  // runs the filter and returns its measured response
    double referenceDb;               // expected gain in the middle of the pass band
    std::vector<Band> passBands;      // ripple measured here
    double maxRippleDb;               // max - min over the pass bands
    std::vector<Band> stopBands;
    double minStopAttenuationDb;  // below the reference
    std::vector<Edge> edges;
    int points = 60;  // frequencies per band (tone-driven cases use fewer)
};

// Response from an impulse response measured on the real filter object.
Response FromImpulseResponse(std::vector<cd> h, double fs) {
    return [h = std::move(h), fs](double f) {
        // Complex arithmetic written out: std::complex multiplication is slow without fast-math.
        const double w = -2.0 * kPi * f / fs;
        const double sr = std::cos(w), si = std::sin(w);
        double rr = 1.0, ri = 0.0, sumr = 0.0, sumi = 0.0;
        for (size_t n = 0; n < h.size(); ++n) {
            const double hr = h[n].real(), hi = h[n].imag();
            sumr += hr * rr - hi * ri;
            sumi += hr * ri + hi * rr;
            const double t = rr * sr - ri * si;
            ri = rr * si + ri * sr;
            rr = t;
            if ((n & 1023) == 1023) {
                const double m = std::hypot(rr, ri);
                rr /= m;
                ri /= m;
            }
        }
        return 20.0 * std::log10(std::max(std::hypot(sumr, sumi), 1e-300));
    };
}

Response FirResponse(const std::vector<float>& taps, double fs) {
    CoreRadioFirFilterReal fir;
    EXPECT_TRUE(fir.SetCoefficients(taps));
    std::vector<float> x(taps.size() + 16, 0.0f);
    x[0] = 1.0f;
    CoreRadioBuffer<float> block{x.data(), x.size()};
    fir.Execute(block);
    std::vector<cd> h(x.begin(), x.end());
    return FromImpulseResponse(std::move(h), fs);
}

Response SectionResponse(CoreRadioSecondOrderSection section, double fs, size_t length) {
    std::vector<float> x(length, 0.0f);
    x[0] = 1.0f;
    // In two blocks, so the state is carried across a block boundary.
    section.Execute(x.data(), length / 3);
    section.Execute(x.data() + length / 3, length - length / 3);
    std::vector<cd> h(x.begin(), x.end());
    return FromImpulseResponse(std::move(h), fs);
}

Response FastConvolutionResponse(double fs, uint32_t taps, double cutoff, double shift) {
    CoreRadioFastConvolutionFilter filter;
    EXPECT_TRUE(filter.DesignBandPass(fs, taps, cutoff, shift));
    const uint32_t half = filter.GetFftSize() / 2;
    // Odd block sizes to exercise the block handling.
    std::vector<complex_t> x(half + taps + 3 * half, complex_t{0.0f, 0.0f});
    x[0] = {1.0f, 0.0f};
    size_t done = 0;
    const size_t chunk = 333;
    while (done < x.size()) {
        const size_t n = std::min(chunk, x.size() - done);
        CoreRadioBuffer<complex_t> block{x.data() + done, n};
        filter.Execute(block);
        done += n;
    }
    std::vector<cd> h;
    for (uint32_t k = 0; k < taps; ++k) {
        h.emplace_back(x[half + k].re, x[half + k].im);
    }
    // Nothing may follow the filter's length.
    for (size_t k = half + taps; k < x.size(); ++k) {
        EXPECT_LT(std::hypot(x[k].re, x[k].im), 1e-7) << "sample " << k;
    }
    return FromImpulseResponse(std::move(h), fs);
}

// Amplitude of the tone at `f` in y (rate fs), from y[start ...]. Real samples: least-squares
// fit of a cosine and a sine (exact for a pure tone, no leakage from its negative-frequency
// image); complex samples: correlation with the complex tone.
template <typename T>
double ToneAmplitude(const std::vector<T>& y, size_t start, double f, double fs) {
    if constexpr (std::is_same_v<T, float>) {
        double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
        for (size_t i = start; i < y.size(); ++i) {
            const double a = 2.0 * kPi * f * static_cast<double>(i) / fs;
            const double c = std::cos(a), s = std::sin(a);
            cc += c * c;
            ss += s * s;
            cs += c * s;
            yc += y[i] * c;
            ys += y[i] * s;
        }
        const double det = cc * ss - cs * cs;
        const double p = (yc * ss - ys * cs) / det;
        const double q = (ys * cc - yc * cs) / det;
        return std::hypot(p, q);
    } else {
        cd sum(0.0, 0.0);
        for (size_t i = start; i < y.size(); ++i) {
            const double a = -2.0 * kPi * f * static_cast<double>(i) / fs;
            sum += cd(y[i].re, y[i].im) * cd(std::cos(a), std::sin(a));
        }
        return std::abs(sum) / static_cast<double>(y.size() - start);
    }
}

// Frequency an input tone lands on after decimation by 2 (output rate fs / 2).
double Aliased(double f, double fs) {
    const double out = fs / 2.0;
    double a = std::fmod(f, out);
    if (a < 0) {
        a += out;
    }
    return a;
}

// Gain of a real decimator cascade for a cosine at f, measured on its output.
Response RealDecimatorResponse(uint32_t stages, double fs) {
    return [stages, fs](double f) {
        CoreRadioFirDecimatorReal decimator;
        EXPECT_TRUE(decimator.Configure(stages, fs));
        const size_t n = 4096 << stages;
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i) {
            x[i] = static_cast<float>(std::cos(2.0 * kPi * f * i / fs));
        }
        CoreRadioBuffer<float> block{x.data(), n};
        const uint64_t outputs = decimator.Execute(block);
        EXPECT_EQ(outputs, n >> stages);
        x.resize(outputs);
        double rate = fs, g = f;
        for (uint32_t s = 0; s < stages; ++s) {
            g = Aliased(g, rate);
            rate /= 2.0;
        }
        if (g > rate / 2.0) {
            g = rate - g;  // a real tone folds at the output's half rate
        }
        return 20.0 * std::log10(std::max(ToneAmplitude(x, 256, g, rate), 1e-300));
    };
}

// Response of a complex decimating stage, recovered from its outputs: with an impulse at input
// 2m the outputs are h[0], h[2], ...; with the impulse at 2m + 1 they are h[1], h[3], ... (each
// output is the filtered value at the first sample of its input pair).
Response ComplexDecimatorResponse(uint32_t taps, double cutoff, double fs) {
    std::vector<float> design;
    EXPECT_TRUE(CoreRadioFilterDesign::LowPass(design, taps, cutoff * fs, fs));
    std::vector<cd> h(taps + 1);
    for (uint32_t phase = 0; phase < 2; ++phase) {
        CoreRadioFirDecim<complex_t> stage;
        EXPECT_TRUE(stage.SetCoefficients(design));
        std::vector<complex_t> x(taps + 7, complex_t{0.0f, 0.0f});
        x[phase] = {1.0f, -1.0f};  // real and imaginary parts weighted alike
        const uint64_t outputs = stage.Execute(x.data(), x.size());
        EXPECT_EQ(outputs, x.size() / 2);
        for (uint64_t o = 0; o < outputs; ++o) {
            EXPECT_EQ(x[o].re, -x[o].im);
            const uint64_t j = 2 * o - phase;
            if (2 * o >= phase && j < h.size()) {
                h[j] = cd(x[o].re, 0.0);
            }
        }
    }
    return FromImpulseResponse(std::move(h), fs);
}

std::vector<float> Design(const std::function<bool(std::vector<float>&)>& design) {
    std::vector<float> h;
    EXPECT_TRUE(design(h));
    return h;
}

// The frequency between a and b where the response crosses `level` (bisection).
double FindCrossing(const Response& r, double a, double b, double level, double resolution) {
    double ga = r(a) - level;
    for (int i = 0; i < 60 && std::abs(b - a) > resolution; ++i) {
        const double m = 0.5 * (a + b);
        const double gm = r(m) - level;
        if ((gm > 0) == (ga > 0)) {
            a = m;
            ga = gm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Windowed-sinc edges: half amplitude (-6.02 dB) at the designed edge; the Blackman-Harris
    // main lobe makes the transition about 4 fs / T on each side of it.
    {
        const double fs = 12000, lo = 1000, hi = 3500;
        const uint32_t t = 201;
        const double tw = 4.0 * fs / t;
        cases.push_back(
            {"FIR band-pass 201 taps, 1000-3500 Hz at 12 kHz",
             [=] {
                 return FirResponse(
                     Design([&](auto& h) { return CoreRadioFilterDesign::BandPass(h, t, lo, hi, fs); }), fs);
             },
             0.0,
             {{lo + tw, hi - tw}},
             0.001,
             {{0, lo - tw}, {hi + tw, fs / 2}},
             100.0,
             {{lo, -6.02, 0.5}, {hi, -6.02, 0.5}}});
    }
    {
        // The audio filter with its edges given in the wrong order: the same pass band.
        const double fs = 48000, lo = 4000, hi = 300;
        const uint32_t t = 201;
        const double tw = 4.0 * fs / t;
        cases.push_back({"FIR band-pass 201 taps, edges swapped, 300-4000 Hz at 48 kHz",
                         [=] {
                             CoreRadioFirFilterReal fir;
                             EXPECT_TRUE(fir.DesignBandPass(lo, hi, t, fs));
                             std::vector<float> h(t);
                             for (uint32_t j = 0; j < t; ++j) {
                                 h[j] = fir.GetCoefficient(j);
                             }
                             return FirResponse(h, fs);
                         },
                         0.0,
                         {{hi + tw, lo - tw}},
                         0.001,
                         {{lo + tw, fs / 2}},
                         100.0,
                         {{lo, -6.02, 0.5}}});
    }
    {
        const double fs = 48000, fc = 6000;
        const uint32_t t = 101;
        const double tw = 4.0 * fs / t;
        cases.push_back(
            {"FIR low-pass 101 taps, 6 kHz at 48 kHz",
             [=] {
                 return FirResponse(
                     Design([&](auto& h) { return CoreRadioFilterDesign::LowPass(h, t, fc, fs); }), fs);
             },
             0.0,
             {{0, fc - tw}},
             0.001,
             {{fc + tw, fs / 2}},
             100.0,
             {{fc, -6.02, 0.5}}});
    }
    {
        // Half-band stage: -6.02 dB at a quarter of the input rate, checked on the output.
        const double fs = 48000;
        const double tw = 4.0 * fs / 63;
        cases.push_back({"real decimator, 1 stage of 63 taps at 48 kHz",
                         [=] { return RealDecimatorResponse(1, fs); },
                         0.0,
                         {{100, fs / 4 - tw}},
                         0.001,
                         {{fs / 4 + tw, fs / 2 - 100}},
                         100.0,
                         {{fs / 4, -6.02, 1.0}},
                         16});
        cases.push_back({"real decimator, 2 stages of 63 taps at 48 kHz",
                         [=] { return RealDecimatorResponse(2, fs); },
                         0.0,
                         {{100, fs / 8 - tw / 2}},
                         0.001,
                         {{fs / 8 + tw / 2, fs / 4 - 100}, {fs / 4 + tw, fs / 2 - 100}},
                         100.0,
                         {},
                         12});
    }
    {
        // The receiver's extra decimation: 301 taps, cut-off 0.24 of the input rate.
        const double fs = 96000;
        const double tw = 4.0 * fs / 301;
        const double fc = 0.24 * fs;
        cases.push_back({"complex decimator, 301 taps, cut-off 0.24 at 96 kHz",
                         [=] { return ComplexDecimatorResponse(301, 0.24, fs); },
                         0.0,
                         {{-(fc - tw), fc - tw}},
                         0.001,
                         {{fc + tw, fs / 2}, {-fs / 2, -(fc + tw)}},
                         100.0,
                         {}});
    }
    {
        // Second-order sections: bilinear-transform designs whose -3 dB points sit at
        // f0 +/- bw/2 (band-pass, notch; the transform narrows the band by a few per cent);
        // the high-pass has gain Q at its corner.
        const double fs = 250000, f0 = 19000, bw = 40;
        cases.push_back({"second-order band-pass 19 kHz, 40 Hz (pilot)",
                         [=] {
                             CoreRadioSecondOrderSection s;
                             EXPECT_TRUE(s.DesignBandPass(fs, f0, bw));
                             return SectionResponse(s, fs, 1 << 15);
                         },
                         20.0 * std::log10(f0 / bw),
                         {{f0 - 2, f0 + 2}},
                         0.05,
                         {{0, 15000}, {23000, fs / 2}},
                         40.0,
                         {{f0 - bw / 2, -3.01, 1.0}, {f0 + bw / 2, -3.01, 1.0}}});
    }
    {
        const double fs = 250000, f0 = 19000, bw = 100;
        cases.push_back({"second-order notch 19 kHz, 100 Hz",
                         [=] {
                             CoreRadioSecondOrderSection s;
                             EXPECT_TRUE(s.DesignNotch(fs, f0, bw));
                             return SectionResponse(s, fs, 1 << 14);
                         },
                         0.0,
                         {{0, 15000}, {23000, fs / 2 - 1000}},
                         0.05,
                         {{f0 - 0.02, f0 + 0.02}},
                         60.0,
                         {{f0 - bw / 2, -3.01, 3.0}, {f0 + bw / 2, -3.01, 3.0}}});
    }
    {
        // AM audio high-pass: corner L/2 = 25 Hz, width L = 50 Hz, so Q 0.5: -6.02 dB at the
        // corner, -3.01 dB at 1.554 x the corner, 40 dB per decade below.
        const double fs = 48000, f0 = 25, w = 50;
        cases.push_back({"second-order high-pass 25 Hz, Q 0.5",
                         [=] {
                             CoreRadioSecondOrderSection s;
                             EXPECT_TRUE(s.DesignHighPass(fs, f0, w));
                             return SectionResponse(s, fs, 1 << 14);
                         },
                         0.0,
                         {{1000, fs / 2 - 1000}},
                         0.05,
                         {{0.1, 2.5}},
                         39.5,
                         {{f0, -6.02, 0.2}, {f0 * 1.5538, -3.01, 0.3}}});
    }
    {
        // The receiver's selection filter: 513 taps, FFT of 1024, pass band -4000 ... 4000 Hz.
        const double fs = 48000;
        const double tw = 6.0 * fs / 513;
        cases.push_back({"fast convolution 513 taps, -4000..4000 Hz at 48 kHz",
                         [=] { return FastConvolutionResponse(fs, 513, 4000, 0.5); },
                         0.0,
                         {{-4000 + tw, 4000 - tw}},
                         0.001,
                         {{-fs / 2, -4000 - tw}, {4000 + tw, fs / 2}},
                         95.0,
                         {{-3999.5, -6.02, 0.5}, {4000.5, -6.02, 0.5}}});
        cases.push_back({"fast convolution 513 taps, USB 0..2700 Hz at 48 kHz",
                         [=] { return FastConvolutionResponse(fs, 513, 1350, 1350.5); },
                         0.0,
                         {{tw, 2700 - tw}},
                         0.001,
                         {{-fs / 2, -tw}, {2700 + tw, fs / 2}},
                         95.0,
                         {{0.5, -6.02, 0.5}, {2700.5, -6.02, 0.5}}});
    }
    {
        // The wide-FM analytic filter: 2049 taps, FFT of 4096, 0.5 ... 60000.5 Hz positive only.
        const double fs = 250000;
        const double tw = 6.0 * fs / 2049;
        cases.push_back({"fast convolution 2049 taps, analytic 0..60 kHz at 250 kHz",
                         [=] { return FastConvolutionResponse(fs, 2049, 30000, 30000.5); },
                         0.0,
                         {{tw, 60000 - tw}},
                         0.001,
                         {{-fs / 2, -tw}, {60000 + tw, fs / 2}},
                         95.0,
                         {{0.5, -6.02, 0.5}, {60000.5, -6.02, 0.5}}});
    }
    return cases;
}

}  // namespace

TEST(CoreRadioFilterResponse, DesignsMeetTheirTargets) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Response r = c.build();

        double lowest = 1e9, highest = -1e9;
        for (const Band& b : c.passBands) {
            const int points = c.points;
            for (int i = 0; i <= points; ++i) {
                const double g = r(b.from + (b.to - b.from) * i / points);
                lowest = std::min(lowest, g);
                highest = std::max(highest, g);
            }
        }
        EXPECT_NEAR(0.5 * (lowest + highest), c.referenceDb, 0.05 + c.maxRippleDb) << "pass-band level";
        EXPECT_LE(highest - lowest, c.maxRippleDb) << "pass-band ripple " << highest - lowest;

        double worstStop = -1e9;
        for (const Band& b : c.stopBands) {
            const int points = c.points * 4 / 3;
            for (int i = 0; i <= points; ++i) {
                worstStop = std::max(worstStop, r(b.from + (b.to - b.from) * i / points));
            }
        }
        if (!c.stopBands.empty()) {
            EXPECT_GE(c.referenceDb - worstStop, c.minStopAttenuationDb) << "stop-band attenuation";
        }

        for (const Edge& e : c.edges) {
            // Search a window around the designed edge for the crossing of the edge level.
            // (Slightly asymmetric, so that the bisection does not start on the edge itself.)
            const double a = e.frequency - 10.0 * e.toleranceHz, b = e.frequency + 11.0 * e.toleranceHz;
            const double target = c.referenceDb + e.levelDb;
            if ((r(a) > target) == (r(b) > target)) {
                ADD_FAILURE() << "no crossing of " << target << " dB near " << e.frequency;
                continue;
            }
            const double found = FindCrossing(r, a, b, target, e.toleranceHz / 50.0);
            EXPECT_NEAR(found, e.frequency, e.toleranceHz) << "edge at " << e.levelDb << " dB";
        }
    }
}

}  // namespace core_radio_filter_response_test
