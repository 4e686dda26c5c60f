#pragma once

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Envelope detector: out[i] = |in[i]|.
class CoreRadioAmDemodulator {
public:
    // Writes min(in.length, out.length) samples; out's length is not changed.
    void Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out);
};
