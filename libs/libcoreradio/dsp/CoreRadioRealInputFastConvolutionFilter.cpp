/*
 * Overlap-save filtering of a real signal with a complex frequency response. New samples gather in
 * the second half of an N-sample block; once it is full, RunBlock transforms it, multiplies by the
 * response, transforms back and slides the newer half down as history. Execute hands out the
 * previous block's results while it gathers the next one, hence the latency of N/2 samples. The
 * buffers depend on N alone, so a design that keeps N exchanges just the response.
 */
#include "dsp/CoreRadioRealInputFastConvolutionFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioRealSpectrum.h"

namespace {

constexpr uint32_t kMinTaps = 10;

}  // namespace

CoreRadioRealInputFastConvolutionFilter::CoreRadioRealInputFastConvolutionFilter() = default;

CoreRadioRealInputFastConvolutionFilter::~CoreRadioRealInputFastConvolutionFilter() {
    FreeBuffers();
}

void CoreRadioRealInputFastConvolutionFilter::FreeBuffers() {
    // The plans are emptied first because they are tied to the buffers destroyed below.
    // DestroyBuffer has to accept null, since the first MakeBuffers comes through here before
    // anything is allocated.
    forward_.CreatePlan(0, nullptr, nullptr, ICoreRadioFft::FftDirectionForward);
    inverse_.CreatePlan(0, nullptr, nullptr, ICoreRadioFft::FftDirectionInverse);
    for (ICoreRadioFftBuffer** b : {&block_, &spectrum_, &work_, &output_, &response_, &twiddles_}) {
        forward_.DestroyBuffer(*b);
        *b = nullptr;
    }
    fftSize_ = 0;
    fill_ = 0;
    read_ = 0;
}

bool CoreRadioRealInputFastConvolutionFilter::MakeBuffers(uint32_t n) {
    FreeBuffers();
    const uint32_t half = n / 2;
    block_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, half);
    spectrum_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, half);
    work_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    output_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    response_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    twiddles_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, half);
    bool allocated = true;
    for (ICoreRadioFftBuffer* b : {block_, spectrum_, work_, output_, response_, twiddles_}) {
        allocated = allocated && b != nullptr && b->GetData() != nullptr;
    }
    if (!allocated || !forward_.CreatePlan(half, block_, spectrum_, ICoreRadioFft::FftDirectionForward) ||
        !inverse_.CreatePlan(n, work_, output_, ICoreRadioFft::FftDirectionInverse)) {
        FreeBuffers();
        return false;
    }
    CoreRadioRealSpectrum::MakeTwiddles(twiddles_->GetData(), half);
    fftSize_ = n;
    // The first half of the block is history, so filling starts behind it: with N = 32 the first
    // transform runs after 16 samples.
    fill_ = half;
    read_ = 0;
    return true;
}

bool CoreRadioRealInputFastConvolutionFilter::DesignBandPass(double fs, uint32_t taps, double cutoff,
                                                             double shift) {
    std::vector<complex_t> response;
    if (taps < kMinTaps ||
        !CoreRadioFastConvolutionFilter::DesignResponse(response, fs, taps, cutoff, shift)) {
        return false;
    }
    const uint32_t n = static_cast<uint32_t>(response.size());
    // A design refused above leaves the former one running. Here a changed N has already cost the
    // old buffers when the allocation fails, so the filter must stop being ready.
    if (fftSize_ != n && !MakeBuffers(n)) {
        ready_ = false;
        return false;
    }
    // Halved: the spectrum kernel gives twice the N-point spectrum.
    complex_t* r = response_->GetData();
    for (uint32_t k = 0; k < n; ++k) {
        r[k] = {0.5f * response[k].re, 0.5f * response[k].im};
    }
    designRate_ = fs;
    tapCount_ = taps;
    ready_ = true;
    return true;
}

void CoreRadioRealInputFastConvolutionFilter::Reset() {
    if (fftSize_ == 0) {
        return;
    }
    // N floats take the same bytes as the block's N/2 complex values. The output is cleared as
    // well, or Execute would first give out the results of the last block.
    std::memset(block_->GetData(), 0, sizeof(float) * fftSize_);
    std::memset(work_->GetData(), 0, sizeof(complex_t) * fftSize_);
    std::memset(output_->GetData(), 0, sizeof(complex_t) * fftSize_);
    fill_ = fftSize_ / 2;
    read_ = 0;
}

void CoreRadioRealInputFastConvolutionFilter::RunBlock() {
    const uint32_t n = fftSize_;
    const uint32_t half = n / 2;
    forward_.ExecutePlan();
    CoreRadioRealSpectrum::UnpackMultiply(spectrum_->GetData(), twiddles_->GetData(), response_->GetData(),
                                          work_->GetData(), half);
    inverse_.ExecutePlan();
    auto* block = reinterpret_cast<float*>(block_->GetData());
    // The slide comes after the forward transform has read the block and relies on it leaving its
    // input intact. The two halves do not overlap, so memcpy will do.
    std::memcpy(block, block + half, sizeof(float) * half);
    read_ = 0;
    fill_ = half;
}

void CoreRadioRealInputFastConvolutionFilter::Execute(const float* in, complex_t* out, uint64_t count) {
    if (!ready_ || in == nullptr || out == nullptr) {
        return;
    }
    auto* block = reinterpret_cast<float*>(block_->GetData());
    const complex_t* output = output_->GetData() + fftSize_ / 2;
    uint64_t done = 0;
    while (done < count) {
        // With N = 32, a fresh block and count = 40 the steps are 16, 16 and 8 samples, with two
        // transforms, leaving fill at 24 and read at 8.
        const uint64_t n = std::min<uint64_t>(count - done, fftSize_ - fill_);
        // Each new sample goes into the block and is answered by the output sample of the same
        // index; fill and read advance together (read = fill - N/2).
        std::memcpy(block + fill_, in + done, sizeof(float) * n);
        std::memcpy(out + done, output + read_, sizeof(complex_t) * n);
        fill_ += static_cast<uint32_t>(n);
        read_ += static_cast<uint32_t>(n);
        done += n;
        // Running a full block at once keeps fill_ below N at the top of the loop, so n is at
        // least 1 and the loop advances.
        if (fill_ == fftSize_) {
            RunBlock();
        }
    }
}
