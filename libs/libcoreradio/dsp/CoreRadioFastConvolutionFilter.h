#pragma once

#include <cstdint>
#include <vector>

#include "fft/CoreRadioFft.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"

// A complex FIR filter run as overlap-save fast convolution: every N/2 new samples cost one
// forward and one inverse FFT of N points. The output lags the input by N/2 samples (plus the
// filter's own group delay); the first N/2 outputs after the buffers are made are zeros.
//
// Nothing happens until the first successful design; a later design of the same FFT size
// replaces only the frequency response, so filtering continues without a gap.
class CoreRadioFastConvolutionFilter {
public:
    static constexpr uint32_t kMaxTaps = (1u << 20) + 1;

    CoreRadioFastConvolutionFilter();
    ~CoreRadioFastConvolutionFilter();

    CoreRadioFastConvolutionFilter(const CoreRadioFastConvolutionFilter&) = delete;
    CoreRadioFastConvolutionFilter& operator=(const CoreRadioFastConvolutionFilter&) = delete;

    // Complex band-pass of `taps` taps at rate fs with prototype cut-off `cutoff`, shifted to
    // `shift` Hz: passes shift - cutoff ... shift + cutoff (CoreRadioFilterDesign::ComplexBandPass),
    // with the window applied a second time to the taps. FFT size N = 2 x the smallest power of two
    // not below taps - 1 (513 taps give 1024, 2049 give 4096). Returns false and keeps the
    // previous design for a rate that is not positive, fewer than 6 or more than kMaxTaps taps or
    // when the buffers cannot be made; cut-offs out of range are clamped.
    bool DesignBandPass(double fs, uint32_t taps, double cutoff, double shift);
    // The frequency response DesignBandPass gives the filter (N bins, natural order, scaled by
    // 1/N for the unscaled inverse transform); false for the settings it refuses.
    static bool DesignResponse(std::vector<complex_t>& response, double fs, uint32_t taps, double cutoff,
                               double shift);
    // N for a filter of this many taps (at least 2).
    static uint32_t FftSizeFor(uint32_t taps);

    // Filters count samples of the block in place (count 0: the whole block; never more than it
    // holds). Does nothing before the first design.
    void Execute(CoreRadioBuffer<complex_t>& block, uint32_t count = 0);
    void Execute(complex_t* data, uint64_t count);

    // Zeroes the history and output and restarts with N/2 samples of latency.
    void Reset();

    bool IsReady() const { return ready_; }
    uint32_t GetFftSize() const { return fftSize_; }
    uint32_t GetTapCount() const { return tapCount_; }
    double GetDesignRate() const { return designRate_; }
    // The frequency response (N bins, natural FFT order).
    const complex_t* GetResponse() const { return response_ ? response_->GetData() : nullptr; }

private:
    bool MakeBuffers(uint32_t n);
    void FreeBuffers();
    void RunBlock();

    CoreRadioFft forward_;
    CoreRadioFft inverse_;
    ICoreRadioFftBuffer* block_ = nullptr;     // N
    ICoreRadioFftBuffer* work_ = nullptr;      // N: the block's spectrum times the response
    ICoreRadioFftBuffer* output_ = nullptr;    // N; its second half is the output of the last block
    ICoreRadioFftBuffer* response_ = nullptr;  // N
    uint32_t fftSize_ = 0;
    uint32_t fill_ = 0;
    uint32_t read_ = 0;

    double designRate_ = 0.0;
    uint32_t tapCount_ = 0;
    bool ready_ = false;
};
