#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include "threading/CoreRadioSharedBuffer.h"

// Producer-consumer FIFO of fixed-size shared blocks. The producer puts runs of elements of any
// length; the consumer receives whole blocks of exactly the buffer length, oldest first, and gives
// each back (GiveBack, or through references when it shares it) once it has used it.
//
// Two locks keep producer and consumer apart: the filled mutex guards the list of full blocks,
// the free mutex the list of empty ones. Deactivate takes the filled mutex first; Reset and the
// destructor take both together.
//
// One producer thread writes at a time (the partly filled block is the producer's own), and
// Reset is called only while no block is held by the consumer.
template <typename T>
class CoreRadioSharedBufferFifo {
public:
    using Buffer = CoreRadioSharedBuffer<T>;

    CoreRadioSharedBufferFifo() = default;

    ~CoreRadioSharedBufferFifo() {
        Deactivate();
        std::scoped_lock lock(_filledMutex, _freeMutex);
        DestroyBuffersLocked();
    }

    CoreRadioSharedBufferFifo(const CoreRadioSharedBufferFifo&) = delete;
    CoreRadioSharedBufferFifo& operator=(const CoreRadioSharedBufferFifo&) = delete;

    // Deactivates, destroys every block and creates count empty blocks of length elements, then
    // activates. An allocation failure propagates and leaves the FIFO inactive and empty.
    void Reset(uint32_t count, uint32_t length) {
        Deactivate();
        std::scoped_lock lock(_filledMutex, _freeMutex);
        DestroyBuffersLocked();
        try {
            for (uint32_t i = 0; i < count; ++i) {
                _freeList.push_back(nullptr);
                _freeList.back() = new Buffer(length, [this](Buffer* b) { GiveBack(b); });
            }
        } catch (...) {
            DestroyBuffersLocked();
            throw;
        }
        _bufferLength = length;
        _bufferCount = count;
        _partial = nullptr;
        _fillPosition = 0;
        _active = true;
    }

    // Wakes every waiting producer and consumer; they return without a block.
    void Deactivate() {
        std::lock_guard<std::mutex> filledLock(_filledMutex);
        std::lock_guard<std::mutex> freeLock(_freeMutex);
        if (_active) {
            _active = false;
            _filledCondition.notify_all();
            _freeCondition.notify_all();
        }
    }

    bool IsActive() const { return _active; }

    // Producer side: copies count elements into the blocks, handing each full block to the
    // consumer. When no empty block is free a blocking producer waits until one comes back or the
    // FIFO is deactivated; a non-blocking producer returns and the rest of the call's elements are
    // lost. Elements copied into a block that is not yet full stay there for the next call.
    // Returns the number of elements taken (the rest were lost). A FIFO without room (no blocks,
    // or blocks of length 0) takes nothing and never waits.
    uint32_t Put(const T* samples, uint32_t count, bool blocking) {
        if (!_active || count == 0 || _bufferLength == 0 || _bufferCount == 0) {
            return 0;
        }
        uint32_t done = 0;
        while (done < count) {
            if (_partial == nullptr) {
                std::unique_lock<std::mutex> lock(_freeMutex);
                if (blocking) {
                    _freeCondition.wait(lock, [this] { return !_active || !_freeList.empty(); });
                }
                if (!_active || _freeList.empty()) {
                    return done;
                }
                _partial = _freeList.front();
                _freeList.pop_front();
                _fillPosition = 0;
            }
            const uint32_t n = std::min(count - done, _bufferLength - _fillPosition);
            std::memcpy(static_cast<void*>(_partial->data + _fillPosition), samples + done, n * sizeof(T));
            _fillPosition += n;
            done += n;
            if (_fillPosition == _bufferLength) {
                {
                    std::lock_guard<std::mutex> lock(_filledMutex);
                    _filledList.push_back(_partial);
                    _filledCondition.notify_one();
                }
                _partial = nullptr;
                _fillPosition = 0;
            }
        }
        return done;
    }

    // Producer side, for a producer that owns a whole block of samples allocated by the block rule
    // of CoreRadioBuffer.h: when no partly filled block is waiting and the block has exactly the
    // buffer length, its memory goes to the consumer as it is and *samples receives the memory of
    // an empty block in exchange (the producer fills that one next), so nothing is copied.
    // Otherwise the samples are copied as by Put. Waiting, losing and the result are those of Put;
    // a block that is lost leaves *samples as it was.
    uint32_t PutExchange(T** samples, uint32_t count, bool blocking) {
        if (!_active || count == 0 || count != _bufferLength || _partial != nullptr || samples == nullptr ||
            *samples == nullptr) {
            return samples != nullptr ? Put(*samples, count, blocking) : 0;
        }
        Buffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(_freeMutex);
            if (blocking) {
                _freeCondition.wait(lock, [this] { return !_active || !_freeList.empty(); });
            }
            if (!_active || _freeList.empty()) {
                return 0;
            }
            buffer = _freeList.front();
            _freeList.pop_front();
        }
        std::swap(buffer->data, *samples);
        std::lock_guard<std::mutex> lock(_filledMutex);
        _filledList.push_back(buffer);
        _filledCondition.notify_one();
        return count;
    }

    // Consumer side: the oldest full block, waiting while the FIFO is active and none is full;
    // null once the FIFO is deactivated.
    Buffer* Take() {
        std::unique_lock<std::mutex> lock(_filledMutex);
        _filledCondition.wait(lock, [this] { return !_active || !_filledList.empty(); });
        if (!_active) {
            return nullptr;
        }
        Buffer* buffer = _filledList.front();
        _filledList.pop_front();
        return buffer;
    }

    // Consumer side, never waiting: the oldest full block, or null.
    Buffer* TryTake() {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (!_active || _filledList.empty()) {
            return nullptr;
        }
        Buffer* buffer = _filledList.front();
        _filledList.pop_front();
        return buffer;
    }

    // Either side, never waiting: gives back the oldest full blocks until at most keep wait, as one
    // step (a consumer taking at the same time cannot make it drop more). Returns how many went.
    uint32_t DropOldest(uint32_t keep) {
        std::list<Buffer*> dropped;
        {
            std::lock_guard<std::mutex> lock(_filledMutex);
            while (_filledList.size() > keep) {
                dropped.splice(dropped.end(), _filledList, _filledList.begin());
            }
        }
        // Given back without the filled mutex: the release takes the free mutex.
        for (Buffer* buffer : dropped) {
            buffer->GiveBack();
        }
        return static_cast<uint32_t>(dropped.size());
    }

    uint32_t GetBufferLength() const { return _bufferLength; }
    uint32_t GetBufferCount() const { return _bufferCount; }

    // Elements waiting in the partly filled block; read by the producer's thread, or once the
    // producer has finished.
    uint32_t GetFillPosition() const { return _fillPosition; }

    uint32_t GetFilledCount() const {
        std::lock_guard<std::mutex> lock(_filledMutex);
        return static_cast<uint32_t>(_filledList.size());
    }

    uint32_t GetFreeCount() const {
        std::lock_guard<std::mutex> lock(_freeMutex);
        return static_cast<uint32_t>(_freeList.size());
    }

private:
    // The release function of every block (called without the block's mutex). The block goes to
    // the front of the free list, to be filled next: a consumer that keeps up keeps only a block
    // or two out, and the rest of the blocks (room for a consumer's stall) are never written, so
    // their pages are never mapped in. A block that is already on the free list (given back
    // twice) is not queued again, so it is never filled twice at once.
    void GiveBack(Buffer* buffer) {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (std::find(_freeList.begin(), _freeList.end(), buffer) == _freeList.end()) {
            _freeList.push_front(buffer);
        }
        _freeCondition.notify_one();
    }

    void DestroyBuffersLocked() {
        for (Buffer* buffer : _filledList) {
            delete buffer;
        }
        _filledList.clear();
        for (Buffer* buffer : _freeList) {
            delete buffer;
        }
        _freeList.clear();
        delete _partial;
        _partial = nullptr;
        _fillPosition = 0;
        _bufferLength = 0;
        _bufferCount = 0;
    }

    std::list<Buffer*> _filledList;
    std::list<Buffer*> _freeList;
    mutable std::mutex _filledMutex;
    mutable std::mutex _freeMutex;
    std::condition_variable _filledCondition;
    std::condition_variable _freeCondition;
    std::atomic<bool> _active{false};
    uint32_t _bufferLength = 0;
    uint32_t _bufferCount = 0;
    uint32_t _fillPosition = 0;
    Buffer* _partial = nullptr;
};
