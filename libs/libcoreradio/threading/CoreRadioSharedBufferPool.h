#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

#include "threading/CoreRadioSharedBuffer.h"

// A fixed set of shared blocks that takers borrow and that come back through their release
// function (the last DropReference, or GiveBack).
//
// The block given back last is lent first. A pool is sized for the most blocks that can ever be
// out at once, while a steady flow keeps only a few of them out: lent in turn, every block would
// be written and stay resident; lent last-in first-out, the blocks beyond those in flight are
// never touched, so their pages are never mapped in (and the blocks in use stay in the cache).
//
// Stopping: Disable wakes every taker, WaitUntilComplete returns once every block is back; only
// then may the blocks be destroyed (DestroyBuffers, CreateBuffers or the destructor).
template <typename T>
class CoreRadioSharedBufferPool {
public:
    using Buffer = CoreRadioSharedBuffer<T>;

    CoreRadioSharedBufferPool() = default;

    // Waits until every block is back, then destroys them.
    ~CoreRadioSharedBufferPool() {
        Disable();
        WaitUntilComplete();
        DestroyBuffers();
    }

    CoreRadioSharedBufferPool(const CoreRadioSharedBufferPool&) = delete;
    CoreRadioSharedBufferPool& operator=(const CoreRadioSharedBufferPool&) = delete;

    // Replaces the blocks by count new blocks of length elements and enables the pool. Blocks of
    // the old set that are still borrowed are waited for before they are destroyed, so no holder
    // is left with a freed block. An allocation failure propagates (the pool is then empty and
    // disabled).
    void CreateBuffers(uint32_t count, uint32_t length) {
        std::unique_lock<std::mutex> lock(_mutex);
        _condition.wait(lock, [this] { return _free.size() >= _all.size(); });
        DestroyBuffersLocked();
        _enabled = false;
        try {
            for (uint32_t i = 0; i < count; ++i) {
                auto buffer = std::make_unique<Buffer>(length, [this](Buffer* b) { GiveBack(b); });
                _all.push_back(buffer.get());
                _free.push_back(buffer.release());
            }
        } catch (...) {
            DestroyBuffersLocked();
            throw;
        }
        _enabled = true;
    }

    // Borrows the free block given back last, waiting while the pool is enabled and none is free.
    // Returns null once the pool is disabled, and at once when the pool has no blocks at all
    // (nothing could ever come back).
    //
    // A taker that will want several blocks in a row may ask to wait until leastFree of them are
    // free (at most all of them): it is then woken once for the lot rather than once per block
    // that comes back.
    Buffer* Take(size_t leastFree = 1) {
        std::unique_lock<std::mutex> lock(_mutex);
        const size_t wanted = std::clamp<size_t>(leastFree, 1, std::max<size_t>(_all.size(), 1));
        if (_free.size() < wanted) {
            // With several takers waiting, the one that wants the fewest sets when to wake.
            _wantedFree = _waiting == 0 ? wanted : std::min(_wantedFree, wanted);
            ++_waiting;
            _condition.wait(lock, [&] { return !_enabled || _free.size() >= wanted || _all.empty(); });
            if (--_waiting == 0) {
                _wantedFree = 1;
            }
        }
        if (!_enabled || _free.empty()) {
            return nullptr;
        }
        Buffer* buffer = _free.front();
        _free.pop_front();
        return buffer;
    }

    // Borrows the free block given back last without waiting; null when none is free or the pool
    // is disabled. For producers that drop data rather than wait.
    Buffer* TryTake() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_enabled || _free.empty()) {
            return nullptr;
        }
        Buffer* buffer = _free.front();
        _free.pop_front();
        return buffer;
    }

    // Takers stop waiting and get null from now on; blocks still come back as usual.
    void Disable() {
        std::lock_guard<std::mutex> lock(_mutex);
        _enabled = false;
        _condition.notify_all();
    }

    // Returns once every block the pool created is back in it.
    void WaitUntilComplete() {
        std::unique_lock<std::mutex> lock(_mutex);
        _condition.wait(lock, [this] { return _free.size() >= _all.size(); });
    }

    // Disable, then wait for every block.
    void Stop() {
        Disable();
        WaitUntilComplete();
    }

    // Destroys every block; call only once all are back (WaitUntilComplete).
    void DestroyBuffers() {
        std::lock_guard<std::mutex> lock(_mutex);
        DestroyBuffersLocked();
        _enabled = false;
    }

    bool IsEnabled() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _enabled;
    }

    uint32_t GetBufferCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return static_cast<uint32_t>(_all.size());
    }

    uint32_t GetFreeCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return static_cast<uint32_t>(_free.size());
    }

private:
    // The release function of every block (called without the block's mutex): the block goes to
    // the front, to be lent next. A block that is already free (given back twice) is not queued
    // again, so it can never be lent twice at once nor make WaitUntilComplete return while
    // another block is still out.
    void GiveBack(Buffer* buffer) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (std::find(_free.begin(), _free.end(), buffer) == _free.end()) {
            _free.push_front(buffer);
        }
        // Nobody waits for fewer free blocks than a taker asked for, nor for less than all of them
        // (WaitUntilComplete), so a smaller count wakes no one.
        if (_free.size() >= _wantedFree || _free.size() >= _all.size()) {
            _condition.notify_all();
        }
    }

    void DestroyBuffersLocked() {
        _free.clear();
        for (Buffer* buffer : _all) {
            delete buffer;
        }
        _all.clear();
    }

    std::deque<Buffer*> _free;
    std::list<Buffer*> _all;
    std::condition_variable _condition;
    mutable std::mutex _mutex;
    bool _enabled = false;
    // Free blocks the waiting takers asked for (1 when none waits), and how many wait.
    size_t _wantedFree = 1;
    uint32_t _waiting = 0;
};
