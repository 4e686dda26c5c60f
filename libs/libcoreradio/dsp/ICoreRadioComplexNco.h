#pragma once

#include "threading/CoreRadioComplex.h"

// A complex oscillator that shifts blocks in frequency: ExecuteNco multiplies each sample by
// e^(-j 2 pi offset k / fs), moving a component at +offset to 0 Hz; StepNco writes the oscillator
// values themselves. The phase carries over from block to block until the rate or offset is set
// again, which restarts it at zero. Offsets are whole hertz, except through
// SetPreciseFrequencyOffset, which keeps the fraction of a hertz that a shift computed from a bin
// grid has.
class ICoreRadioComplexNco {
public:
    virtual ~ICoreRadioComplexNco() = default;

    // out[i] = in[i] x oscillator for i < count; in and out may be the same block.
    virtual void ExecuteNco(complex_t* in, complex_t* out, unsigned int count) = 0;
    // block[i] = oscillator value for i < count.
    virtual void StepNco(complex_t* block, unsigned int count) = 0;
    virtual void Configure(double sampleRate, int frequencyOffset) = 0;
    virtual void SetFrequencyOffset(int frequencyOffset) = 0;
    virtual void SetPreciseFrequencyOffset(double frequencyOffset) = 0;
    virtual double GetSampleRate() const = 0;
    // The offset in whole hertz (a precise one truncated towards zero) and as it was set.
    virtual int GetFrequencyOffset() const = 0;
    virtual double GetPreciseFrequencyOffset() const = 0;
};
