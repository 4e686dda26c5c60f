#pragma once

#include <cstdint>
#include <cstring>

#include "threading/CoreRadioBuffer.h"

// A work block of samples that only grows: its allocation (16-byte aligned, zeroed when made)
// is replaced only when a larger length is asked for, and its current length can be any value up
// to that capacity. Buffer() is a view of the current length. Steady blocks allocate nothing.
template <typename T>
class CoreRadioGrowingBlock {
public:
    CoreRadioGrowingBlock() = default;
    ~CoreRadioGrowingBlock() { storage_.Free(); }

    CoreRadioGrowingBlock(const CoreRadioGrowingBlock&) = delete;
    CoreRadioGrowingBlock& operator=(const CoreRadioGrowingBlock&) = delete;

    // Makes room for n samples and sets the length to n. New room is zeroed; when the allocation
    // has to grow the old contents are not kept. Throws std::bad_alloc when memory runs out.
    void SetLength(uint64_t n) {
        if (n > capacity_) {
            storage_.Free();
            capacity_ = 0;
            storage_.Resize(n);
            capacity_ = n;
        } else if (n > length_) {
            std::memset(static_cast<void*>(storage_.data + length_), 0, (n - length_) * sizeof(T));
        }
        length_ = n;
    }

    // As SetLength, keeping the first min(old length, n) samples when the allocation grows.
    void SetLengthKeep(uint64_t n) {
        if (n > capacity_) {
            CoreRadioBuffer<T> bigger;
            bigger.Resize(n);
            if (length_ > 0) {
                std::memcpy(static_cast<void*>(bigger.data), storage_.data, length_ * sizeof(T));
            }
            storage_.Free();
            storage_ = bigger;
            capacity_ = n;
        } else if (n > length_) {
            std::memset(static_cast<void*>(storage_.data + length_), 0, (n - length_) * sizeof(T));
        }
        length_ = n;
    }

    void Free() {
        storage_.Free();
        capacity_ = 0;
        length_ = 0;
    }

    T* Data() { return storage_.data; }
    uint64_t Length() const { return length_; }
    uint64_t Capacity() const { return capacity_; }
    CoreRadioBuffer<T> Buffer() { return CoreRadioBuffer<T>{storage_.data, length_}; }

private:
    CoreRadioBuffer<T> storage_;
    uint64_t capacity_ = 0;
    uint64_t length_ = 0;
};
