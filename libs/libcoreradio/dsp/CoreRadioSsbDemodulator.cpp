/*
 * Outputs the real part of each complex sample, for as many samples as the shorter buffer holds.
 */
#include "dsp/CoreRadioSsbDemodulator.h"

#include <algorithm>

void CoreRadioSsbDemodulator::Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out) {
    if (in.data == nullptr || out.data == nullptr) {
        return;
    }
    const uint64_t n = std::min(in.length, out.length);
    for (uint64_t i = 0; i < n; ++i) {
        out.data[i] = in.data[i].re;
    }
}
