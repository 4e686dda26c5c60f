#pragma once

// Shared pieces of the service-DSP tests: a tuner's DSP state with its service values, tone
// sources in 16-bit samples and conversions for the analyser.

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "testing/SignalGenerator.h"
#include "tolvan/src/quensa_apiService_tolvan_dsp.h"

namespace tolvan_test {

struct DspRig {
    DspRig() {
        service.tunerA = a.get();
        service.tunerB = b.get();
        a->gain = &gainA;
        b->gain = &gainB;
    }
    std::unique_ptr<tolvan_ChannelStateT> a = std::make_unique<tolvan_ChannelStateT>();
    std::unique_ptr<tolvan_ChannelStateT> b = std::make_unique<tolvan_ChannelStateT>();
    quensa_api_GainT gainA{};
    quensa_api_GainT gainB{};
    tolvan_DspServiceT service;
};

// A real tone A cos(2 pi f t) as 16-bit samples, continuous over successive calls.
class RealTone {
public:
    RealTone(double sampleRate, double frequencyHz, double amplitude)
        : _step(veltrix::testing::kTwoPi * frequencyHz / sampleRate), _amplitude(amplitude) {}
    std::vector<int16_t> Next(uint32_t n) {
        std::vector<int16_t> x(n);
        for (auto& v : x) {
            v = static_cast<int16_t>(std::lround(_amplitude * std::cos(_step * double(_k++))));
        }
        return x;
    }

private:
    double _step;
    double _amplitude;
    uint64_t _k = 0;
};

// A complex tone A e^(j 2 pi f t) with a gain and phase error on Q, as planar 16-bit samples.
class ComplexTone {
public:
    ComplexTone(double sampleRate, double frequencyHz, double amplitude, double qGain = 1.0,
                double qPhaseRad = 0.0)
        : _step(veltrix::testing::kTwoPi * frequencyHz / sampleRate),
          _amplitude(amplitude),
          _qGain(qGain),
          _qPhase(qPhaseRad) {}
    void Next(std::vector<int16_t>& i, std::vector<int16_t>& q, uint32_t n) {
        i.resize(n);
        q.resize(n);
        for (uint32_t k = 0; k < n; ++k) {
            const double p = _step * double(_k++);
            i[k] = static_cast<int16_t>(std::lround(_amplitude * std::cos(p)));
            q[k] = static_cast<int16_t>(std::lround(_amplitude * _qGain * std::sin(p + _qPhase)));
        }
    }

private:
    double _step;
    double _amplitude;
    double _qGain;
    double _qPhase;
    uint64_t _k = 0;
};

// Full scale 1.0 for the analyser.
inline void AppendComplex(std::vector<std::complex<float>>& out, const int16_t* i, const int16_t* q,
                          uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        out.emplace_back(float(i[k]) / 32768.0f, q != nullptr ? float(q[k]) / 32768.0f : 0.0f);
    }
}

// Samples of `full` whose sign differs from that of `reference` x scale, counted only where the
// scaled reference is clearly away from zero. A stage that clips keeps the sign near full
// scale; one that wraps flips it.
inline int SignFlips(const std::vector<std::complex<float>>& full,
                     const std::vector<std::complex<float>>& reference, float scale) {
    int flips = 0;
    for (size_t k = 0; k < std::min(full.size(), reference.size()); ++k) {
        const std::complex<float> r = reference[k] * scale;
        if (std::abs(r.real()) > 0.25f && (r.real() > 0) != (full[k].real() > 0)) {
            ++flips;
        }
        if (std::abs(r.imag()) > 0.25f && (r.imag() > 0) != (full[k].imag() > 0)) {
            ++flips;
        }
    }
    return flips;
}

}  // namespace tolvan_test
