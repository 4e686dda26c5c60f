#pragma once

#include <cstdint>

#include "threading/CoreRadioComplex.h"

// A block of complex samples handed out by an FFT object (CreateBuffer). The buffer object does
// not own its memory: only DestroyBuffer of the FFT object that made it frees the data.
class ICoreRadioFftBuffer {
public:
    // A hint of the buffer's use; the implementation does not depend on it.
    enum FftBufferFlags : uint32_t {
        FftBufferOutput = 1,
        FftBufferInput = 2,
        FftBufferInOut = 3,
    };

    ICoreRadioFftBuffer() = default;
    ICoreRadioFftBuffer(complex_t* data, uint64_t sizeBytes) : data_(data), sizeBytes_(sizeBytes) {}
    virtual ~ICoreRadioFftBuffer() = default;

    ICoreRadioFftBuffer(const ICoreRadioFftBuffer&) = delete;
    ICoreRadioFftBuffer& operator=(const ICoreRadioFftBuffer&) = delete;

    virtual complex_t* GetData() const { return data_; }
    // Replaces the pointer only; who owns the memory does not change.
    virtual void SetData(complex_t* data) { data_ = data; }

    // Size in bytes: element count x 8.
    uint64_t GetSize() const { return sizeBytes_; }
    uint64_t GetCount() const { return sizeBytes_ / sizeof(complex_t); }

private:
    complex_t* data_ = nullptr;
    uint64_t sizeBytes_ = 0;
};
