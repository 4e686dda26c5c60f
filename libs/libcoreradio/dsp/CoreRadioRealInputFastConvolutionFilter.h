#pragma once

#include <cstdint>

#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioComplex.h"

// The complex band-pass of CoreRadioFastConvolutionFilter (same design, same N, same N/2
// samples of latency, the same output but for float rounding) for a real input: the analytic
// filters of the FM multiplex. The real block goes through a complex transform of N/2 points
// (CoreRadioRealSpectrum) instead of one of N with zero imaginary parts, and is taken from and
// given to the caller's arrays without the complex copies of the input.
//
// Nothing happens until the first successful design; a later design of the same FFT size
// replaces only the frequency response, so filtering continues without a gap.
class CoreRadioRealInputFastConvolutionFilter {
public:
    CoreRadioRealInputFastConvolutionFilter();
    ~CoreRadioRealInputFastConvolutionFilter();

    CoreRadioRealInputFastConvolutionFilter(const CoreRadioRealInputFastConvolutionFilter&) = delete;
    CoreRadioRealInputFastConvolutionFilter& operator=(const CoreRadioRealInputFastConvolutionFilter&) =
        delete;

    // As CoreRadioFastConvolutionFilter::DesignBandPass, but at least 10 taps (N of at least 32,
    // the half-size transform's smallest).
    bool DesignBandPass(double fs, uint32_t taps, double cutoff, double shift);

    // Filters count samples of in into out, which may not overlap it. Before the first design out
    // is left as it is.
    void Execute(const float* in, complex_t* out, uint64_t count);

    // Zeroes the history and output and restarts with N/2 samples of latency.
    void Reset();

    bool IsReady() const { return ready_; }
    uint32_t GetFftSize() const { return fftSize_; }
    uint32_t GetTapCount() const { return tapCount_; }
    double GetDesignRate() const { return designRate_; }

private:
    bool MakeBuffers(uint32_t n);
    void FreeBuffers();
    void RunBlock();

    CoreRadioFft forward_;                     // N/2 points, block -> spectrum
    CoreRadioFft inverse_;                     // N points, work -> output (out of place, which FFTW
                                               // runs without the copy step of its in-place plans)
    ICoreRadioFftBuffer* block_ = nullptr;     // N real samples (N/2 complex values)
    ICoreRadioFftBuffer* spectrum_ = nullptr;  // N/2
    ICoreRadioFftBuffer* work_ = nullptr;      // N: the spectrum times the response
    ICoreRadioFftBuffer* output_ = nullptr;    // N; its second half is the output of the last block
    ICoreRadioFftBuffer* response_ = nullptr;  // N, halved
    ICoreRadioFftBuffer* twiddles_ = nullptr;  // N/2
    uint32_t fftSize_ = 0;
    uint32_t fill_ = 0;
    uint32_t read_ = 0;

    double designRate_ = 0.0;
    uint32_t tapCount_ = 0;
    bool ready_ = false;
};
