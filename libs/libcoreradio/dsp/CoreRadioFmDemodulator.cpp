#include "dsp/CoreRadioFmDemodulator.h"

#include <algorithm>
#include <cmath>

#include "dsp/CoreRadioFastAtan2.h"

CoreRadioFmDemodulator::CoreRadioFmDemodulator(float gain) : gain_(gain) {
    Reset();
    SetDeviation(gain);
}

void CoreRadioFmDemodulator::Reset() {
    previous_ = {0.0f, 0.0f};
}

void CoreRadioFmDemodulator::SetDeviation(float value) {
    scale_ = static_cast<float>(static_cast<double>(value) * (3.14159265358979323846 / 2.0));
}

void CoreRadioFmDemodulator::Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out) {
    if (in.data == nullptr || out.data == nullptr) {
        return;
    }
    const uint64_t n = std::min(in.length, out.length);
    if (n == 0) {
        return;
    }
    complex_t p = previous_;
    for (uint64_t i = 0; i < n; ++i) {
        const complex_t x = in.data[i];
        const float re = x.re * p.re + x.im * p.im;
        const float im = x.im * p.re - x.re * p.im;
        out.data[i] = CoreRadioFastAtan2(im, re);
        p = x;
    }
    // A non-finite sample would poison the next block's first output; forget it.
    previous_ = std::isfinite(p.re) && std::isfinite(p.im) ? p : complex_t{0.0f, 0.0f};
    const float scale = scale_;
    for (uint64_t i = 0; i < n; ++i) {
        out.data[i] *= scale;
    }
}
