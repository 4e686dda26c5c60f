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
// The release function runs after the block's mutex is released: once it has handed the block
// back, the owner may destroy it at any moment, so the giving thread touches nothing of the block
// afterwards (not even its mutex or the release function itself).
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
        ReleaseFunction release;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (referenceCount > 0) {
                --referenceCount;
            }
            if (referenceCount == 0) {
                release = releaseFunction;
            }
        }
        CallRelease(release);
    }

    // Gives the block back without counting (the caller took it and did not share it).
    void GiveBack() {
        ReleaseFunction release;
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = releaseFunction;
        }
        CallRelease(release);
    }

    // Gives the block back only when no counted reference is held: for a holder that kept the
    // block without a reference of its own and lets go of it unused.
    void GiveBackIfUnreferenced() {
        ReleaseFunction release;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (referenceCount <= 0) {
                referenceCount = 0;
                release = releaseFunction;
            }
        }
        CallRelease(release);
    }

    int GetReferenceCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return referenceCount;
    }

private:
    // Last use of the block by this thread: only its address goes to the owner.
    void CallRelease(const ReleaseFunction& release) {
        if (release) {
            release(this);
        }
    }
};
