#include "dsp/CoreRadioFastConvolutionFilter.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

#include "dsp/CoreRadioFilterDesign.h"

namespace {

// work[k] = work[k] response[k] for k < n, one sample after the other.
void MultiplyPlain(complex_t* work, const complex_t* response, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        const complex_t a = work[k];
        const complex_t b = response[k];
        work[k].re = a.re * b.re - a.im * b.im;
        work[k].im = a.re * b.im + a.im * b.re;
    }
}

// The same four samples at a time with the samples left interleaved: the products and sums are
// the plain form's (the two of the imaginary part swapped, which changes no bit), without fused
// multiply-adds.
__attribute__((target("avx2"))) void MultiplyAvx2(complex_t* work, const complex_t* response, uint32_t n) {
    float* w = reinterpret_cast<float*>(work);
    const float* r = reinterpret_cast<const float*>(response);
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256 a = _mm256_loadu_ps(w + 2 * k);
        const __m256 b = _mm256_loadu_ps(r + 2 * k);
        const __m256 real = _mm256_mul_ps(a, _mm256_moveldup_ps(b));  // ar br, ai br
        const __m256 cross =
            _mm256_mul_ps(_mm256_permute_ps(a, 0xB1), _mm256_movehdup_ps(b));  // ai bi, ar bi
        _mm256_storeu_ps(w + 2 * k, _mm256_addsub_ps(real, cross));
    }
    MultiplyPlain(work + k, response + k, n - k);
}

using MultiplyKernel = void (*)(complex_t*, const complex_t*, uint32_t);

MultiplyKernel ChooseMultiply() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? MultiplyAvx2 : MultiplyPlain;
}

}  // namespace

CoreRadioFastConvolutionFilter::CoreRadioFastConvolutionFilter() = default;

CoreRadioFastConvolutionFilter::~CoreRadioFastConvolutionFilter() {
    FreeBuffers();
}

void CoreRadioFastConvolutionFilter::FreeBuffers() {
    forward_.CreatePlan(0, nullptr, nullptr, ICoreRadioFft::FftDirectionForward);
    inverse_.CreatePlan(0, nullptr, nullptr, ICoreRadioFft::FftDirectionInverse);
    for (ICoreRadioFftBuffer** b : {&block_, &work_, &output_, &response_}) {
        forward_.DestroyBuffer(*b);
        *b = nullptr;
    }
    fftSize_ = 0;
    fill_ = 0;
    read_ = 0;
}

bool CoreRadioFastConvolutionFilter::MakeBuffers(uint32_t n) {
    FreeBuffers();
    block_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    work_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    output_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    response_ = forward_.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    bool allocated = true;
    for (ICoreRadioFftBuffer* b : {block_, work_, output_, response_}) {
        allocated = allocated && b != nullptr && b->GetData() != nullptr;
    }
    // The forward transform reads the block where it is (out of place, the block kept for the
    // next overlap) and the output is read from the inverse transform's second half: no copies
    // of the block or of the output. Both transforms run out of place: FFTW's in-place plans of
    // these sizes go through a buffered copy step that costs about a quarter of the transform.
    if (!allocated || !forward_.CreatePlan(n, block_, work_, ICoreRadioFft::FftDirectionForward) ||
        !inverse_.CreatePlan(n, work_, output_, ICoreRadioFft::FftDirectionInverse)) {
        FreeBuffers();
        return false;
    }
    fftSize_ = n;
    fill_ = n / 2;
    read_ = 0;
    return true;
}

uint32_t CoreRadioFastConvolutionFilter::FftSizeFor(uint32_t taps) {
    uint32_t half = 1;
    while (half < taps - 1) {
        half <<= 1;
    }
    return 2 * half;
}

bool CoreRadioFastConvolutionFilter::DesignResponse(std::vector<complex_t>& response, double fs,
                                                    uint32_t taps, double cutoff, double shift) {
    if (taps < 6 || taps > kMaxTaps || !CoreRadioFilterDesign::IsValidRate(fs)) {
        return false;
    }
    std::vector<complex_t> t;
    if (!CoreRadioFilterDesign::ComplexBandPass(t, taps, cutoff, shift, fs)) {
        return false;
    }
    const uint32_t n = FftSizeFor(taps);

    // The response: taps windowed a second time and scaled by 1/N (the inverse FFT does not
    // scale), zero-padded to N and transformed.
    CoreRadioFft temporary;
    ICoreRadioFftBuffer* r = temporary.CreateBuffer(ICoreRadioFftBuffer::FftBufferInOut, n);
    if (r == nullptr || r->GetData() == nullptr ||
        !temporary.CreatePlan(n, r, r, ICoreRadioFft::FftDirectionForward)) {
        temporary.DestroyBuffer(r);
        return false;
    }
    const std::vector<float> w = CoreRadioFilterDesign::BlackmanHarris(taps);
    const float scale = 1.0f / static_cast<float>(n);
    complex_t* rd = r->GetData();
    for (uint32_t i = 0; i < taps; ++i) {
        rd[i].re = t[i].re * w[i] * scale;
        rd[i].im = t[i].im * w[i] * scale;
    }
    temporary.ExecutePlan();
    response.assign(rd, rd + n);
    temporary.DestroyBuffer(r);
    return true;
}

bool CoreRadioFastConvolutionFilter::DesignBandPass(double fs, uint32_t taps, double cutoff, double shift) {
    std::vector<complex_t> response;
    if (!DesignResponse(response, fs, taps, cutoff, shift)) {
        return false;
    }
    const uint32_t n = static_cast<uint32_t>(response.size());
    if (fftSize_ != n && !MakeBuffers(n)) {
        ready_ = false;
        return false;
    }
    std::memcpy(response_->GetData(), response.data(), sizeof(complex_t) * n);
    designRate_ = fs;
    tapCount_ = taps;
    ready_ = true;
    return true;
}

void CoreRadioFastConvolutionFilter::Reset() {
    if (fftSize_ == 0) {
        return;
    }
    std::memset(block_->GetData(), 0, sizeof(complex_t) * fftSize_);
    std::memset(work_->GetData(), 0, sizeof(complex_t) * fftSize_);
    std::memset(output_->GetData(), 0, sizeof(complex_t) * fftSize_);
    fill_ = fftSize_ / 2;
    read_ = 0;
}

void CoreRadioFastConvolutionFilter::RunBlock() {
    const uint32_t n = fftSize_;
    const uint32_t half = n / 2;
    complex_t* block = block_->GetData();
    complex_t* work = work_->GetData();
    const complex_t* response = response_->GetData();
    forward_.ExecutePlan();
    static const MultiplyKernel multiply = ChooseMultiply();
    multiply(work, response, n);
    inverse_.ExecutePlan();
    std::memcpy(block, block + half, sizeof(complex_t) * half);
    read_ = 0;
    fill_ = half;
}

void CoreRadioFastConvolutionFilter::Execute(complex_t* data, uint64_t count) {
    if (!ready_ || data == nullptr) {
        return;
    }
    complex_t* block = block_->GetData();
    const complex_t* output = output_->GetData() + fftSize_ / 2;
    uint64_t done = 0;
    while (done < count) {
        const uint64_t n = std::min<uint64_t>(count - done, fftSize_ - fill_);
        // Each new sample goes into the block and is replaced by the output sample of the same
        // index; fill and read advance together (read = fill - N/2).
        std::memcpy(block + fill_, data + done, sizeof(complex_t) * n);
        std::memcpy(data + done, output + read_, sizeof(complex_t) * n);
        fill_ += static_cast<uint32_t>(n);
        read_ += static_cast<uint32_t>(n);
        done += n;
        if (fill_ == fftSize_) {
            RunBlock();
        }
    }
}

void CoreRadioFastConvolutionFilter::Execute(CoreRadioBuffer<complex_t>& block, uint32_t count) {
    uint64_t n = count == 0 ? block.length : count;
    if (n > block.length) {
        n = block.length;
    }
    Execute(block.data, n);
}
