#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "threading/CoreRadioBuffer.h"

// A work block of samples owned by a processor: 16-byte aligned (64 in practice), zeroed when it
// is made, and made anew only when the wanted length differs from the current one, so that a
// steady stream of equal blocks allocates nothing.
template <typename T>
class CoreRadioAlignedBlock {
public:
    // Makes the block hold exactly `length` zeroed samples unless it already does. Returns false
    // (and leaves the block empty) when the memory cannot be had.
    bool EnsureLength(uint64_t length) {
        if (length == length_ && (data_ || length == 0)) {
            return true;
        }
        data_.reset();
        length_ = 0;
        if (length == 0) {
            return true;
        }
        if (length > kMaxLength) {
            return false;
        }
        const size_t bytes = (sizeof(T) * static_cast<size_t>(length) + 63) / 64 * 64;
        void* p = std::aligned_alloc(64, bytes);
        if (p == nullptr) {
            return false;
        }
        std::memset(p, 0, bytes);
        data_.reset(static_cast<T*>(p));
        length_ = length;
        return true;
    }

    T* Data() { return data_.get(); }
    const T* Data() const { return data_.get(); }
    uint64_t Length() const { return length_; }
    T& operator[](uint64_t i) { return data_.get()[i]; }
    const T& operator[](uint64_t i) const { return data_.get()[i]; }
    // A view of the first `count` samples (at most the whole block).
    CoreRadioBuffer<T> View(uint64_t count) { return {data_.get(), count < length_ ? count : length_}; }
    CoreRadioBuffer<T> View() { return {data_.get(), length_}; }

private:
    // No processor block comes near this; it keeps a corrupted length from asking for the moon.
    static constexpr uint64_t kMaxLength = uint64_t{1} << 28;

    struct FreeDeleter {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, FreeDeleter> data_;
    uint64_t length_ = 0;
};
