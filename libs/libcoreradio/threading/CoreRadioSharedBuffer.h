#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>

#include "threading/CoreRadioBuffer.h"

// A reference-counted sample block that belongs to a pool or a FIFO and goes back to it, through
// its release function, when it is no longer used.
//
// Reference protocol:
//  - AddReference: take a counted reference.
//  - DropReference: drop a counted reference; the last drop gives the block back.
//  - GiveBack: a user that took the block from its owner and did not share it gives it back
//    without counting.
// The release function runs while the block's mutex is held and takes the owner's lock, so the
// lock order is always: block mutex first, then the owner's mutex.
template <typename T>
struct CoreRadioSharedBuffer {
    using ReleaseFunction = std::function<void(CoreRadioSharedBuffer<T>*)>;

    T* data = nullptr;    // 16-byte aligned, allocated by the block rule of CoreRadioBuffer.h
    uint32_t length = 0;  // number of elements
    std::mutex mutex;     // guards the reference count and the call of the release function
    int referenceCount = 0;
    ReleaseFunction releaseFunction;

    // Allocates length elements (contents not cleared). Throws std::bad_alloc on failure.
    CoreRadioSharedBuffer(uint32_t elements, ReleaseFunction release)
        : data(CoreRadioAllocateBlock<T>(elements)), length(elements), releaseFunction(std::move(release)) {}

    ~CoreRadioSharedBuffer() { CoreRadioFreeBlock(data); }

    CoreRadioSharedBuffer(const CoreRadioSharedBuffer&) = delete;
    CoreRadioSharedBuffer& operator=(const CoreRadioSharedBuffer&) = delete;

    void AddReference() {
        std::lock_guard<std::mutex> lock(mutex);
        ++referenceCount;
    }

    // Drops one counted reference; when none is left the block goes back to its owner. A drop by
    // a holder that never counted a reference (the count is already 0) gives the block back as
    // well: otherwise the block would never return and its owner would wait for it forever.
    void DropReference() {
        std::lock_guard<std::mutex> lock(mutex);
        if (referenceCount > 0) {
            --referenceCount;
        }
        if (referenceCount == 0) {
            CallRelease();
        }
    }

    // Gives the block back without counting (the caller took it and did not share it).
    void GiveBack() {
        std::lock_guard<std::mutex> lock(mutex);
        CallRelease();
    }

    // Gives the block back only when no counted reference is held: for a holder that kept the
    // block without a reference of its own and lets go of it unused.
    void GiveBackIfUnreferenced() {
        std::lock_guard<std::mutex> lock(mutex);
        if (referenceCount <= 0) {
            referenceCount = 0;
            CallRelease();
        }
    }

    int GetReferenceCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return referenceCount;
    }

private:
    void CallRelease() {
        if (releaseFunction) {
            releaseFunction(this);
        }
    }
};
