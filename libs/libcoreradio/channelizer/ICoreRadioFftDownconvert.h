#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"

// A per-receiver channel extractor fed with the spectrum blocks of an FFT worker. Created and
// destroyed only through the FFT worker (CreateDownconvert / DestroyDownconvert).
class ICoreRadioFftDownconvert {
public:
    // Starts the worker thread and lets the block queue accept blocks.
    virtual bool Start() = 0;
    // Drops every queued block, closes the queue and joins the worker.
    virtual bool Stop() = 0;
    virtual bool IsRunning() const = 0;
    // Device sample rate (Hz), forward FFT size, filter length and output buffer length (ms).
    // Returns false and changes nothing when the values cannot work together.
    virtual bool Configure(double sampleRate, uint32_t fftSize, uint32_t filterLength, uint32_t bufferMs) = 0;
    // Decimation by 2^exponent. Returns false when the exponent had to be limited (the output
    // rate then follows the limited value; see GetOutputSampleRate).
    virtual bool SetDecimation(uint32_t exponent) = 0;
    // Returns false and changes nothing for a rate that is not a positive finite number.
    virtual bool SetSampleRate(double sampleRate) = 0;
    // Channel centre relative to the device centre, Hz. Applied before the next block.
    virtual void SetFrequencyOffset(int32_t offsetHz) = 0;
    virtual double GetOutputSampleRate() const = 0;
    // Called on the FFT worker's thread with each spectrum block.
    virtual void OnFftReady(CoreRadioSharedBuffer<complex_t>* spectrum) = 0;
    // Called on the FFT worker's thread with a run of consecutive spectrum blocks, oldest first:
    // the same as OnFftReady for each in turn, but the worker thread is woken once for the run.
    virtual void OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra, uint32_t count) = 0;

protected:
    ~ICoreRadioFftDownconvert() = default;
};
