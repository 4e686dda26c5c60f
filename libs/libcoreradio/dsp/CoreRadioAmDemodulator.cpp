/*
 * Turns complex samples into their magnitudes, keeping no state between calls, so a stream may be
 * cut into blocks anywhere.
 */
#include "dsp/CoreRadioAmDemodulator.h"

#include <algorithm>
#include <cmath>

void CoreRadioAmDemodulator::Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out) {
    if (in.data == nullptr || out.data == nullptr) {
        return;
    }
    const uint64_t n = std::min(in.length, out.length);
    for (uint64_t i = 0; i < n; ++i) {
        const complex_t x = in.data[i];
        // re 3, im 4 gives 5.
        out.data[i] = std::sqrt(x.re * x.re + x.im * x.im);
    }
}
