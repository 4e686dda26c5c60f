#pragma once

#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// Phase-difference FM discriminator: out[i] = scale x arg(in[i] x conj(in[i-1])), radians per
// sample times the scale. The previous sample carries over between blocks. Where the CPU has AVX2
// eight samples are discriminated at a time, with the bits the sample-by-sample form gives.
class CoreRadioFmDemodulator {
public:
    // Stores the gain and sets the scale to gain x pi/2 (gain 0.5 gives pi/4).
    explicit CoreRadioFmDemodulator(float gain);

    // The previous sample becomes (0, 0): the next output is 0.
    void Reset();
    // scale = value x pi/2; the stored gain is not changed.
    void SetDeviation(float value);

    // Writes min(in.length, out.length) samples; out's length is not changed. An empty block
    // leaves the previous sample as it was.
    void Demodulate(CoreRadioBuffer<complex_t>& in, CoreRadioBuffer<float>& out);

    float GetGain() const { return gain_; }
    float GetScale() const { return scale_; }

private:
    float gain_;
    float scale_ = 0.0f;
    complex_t previous_{0.0f, 0.0f};
};
