#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// Sample blocks are allocated 16-byte aligned with (bytes rounded down to a multiple of 16) + 16
// bytes, so vector code may read a few elements past the end of a block.
inline constexpr size_t kCoreRadioBlockAlignment = 16;

// Size in bytes of the allocation that holds count elements of elementSize bytes. Throws
// std::bad_alloc when the size does not fit.
inline size_t CoreRadioBlockAllocationSize(uint64_t count, size_t elementSize) {
    const uint64_t limit = std::numeric_limits<size_t>::max() - kCoreRadioBlockAlignment;
    if (elementSize != 0 && count > limit / elementSize) {
        throw std::bad_alloc();
    }
    const uint64_t bytes = count * elementSize;
    return static_cast<size_t>((bytes & ~static_cast<uint64_t>(kCoreRadioBlockAlignment - 1)) +
                               kCoreRadioBlockAlignment);
}

// Allocates a block of count elements by the rule above; the contents are not cleared. Throws
// std::bad_alloc on failure. Free with CoreRadioFreeBlock.
template <typename T>
T* CoreRadioAllocateBlock(uint64_t count) {
    void* p = std::aligned_alloc(kCoreRadioBlockAlignment, CoreRadioBlockAllocationSize(count, sizeof(T)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<T*>(p);
}

inline void CoreRadioFreeBlock(void* p) {
    std::free(p);
}

// A plain block descriptor: it neither owns nor frees its elements; whoever allocated the data
// frees it.
template <typename T>
struct CoreRadioBuffer {
    T* data = nullptr;
    uint64_t length = 0;

    // Grows or shrinks a block that its owner allocates through this rule. When n differs from
    // the current length: frees the old data, allocates a new block for n elements, sets the
    // length to n and zeroes the whole allocation. When n equals the length nothing happens.
    // On allocation failure std::bad_alloc propagates and the block is left empty.
    void Resize(uint64_t n) {
        if (n == length) {
            return;
        }
        Free();
        const size_t bytes = CoreRadioBlockAllocationSize(n, sizeof(T));
        T* p = CoreRadioAllocateBlock<T>(n);
        std::memset(static_cast<void*>(p), 0, bytes);
        data = p;
        length = n;
    }

    // Frees data allocated by Resize and leaves the block empty.
    void Free() {
        CoreRadioFreeBlock(data);
        data = nullptr;
        length = 0;
    }
};
