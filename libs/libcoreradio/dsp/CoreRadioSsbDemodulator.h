#pragma once

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Single-sideband detector for a channel already shifted and filtered to one side band:
// out[i] = Re in[i].
class CoreRadioSsbDemodulator {
public:
    // Writes min(in.length, out.length) samples; out's length is not changed.
    void Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out);
};
