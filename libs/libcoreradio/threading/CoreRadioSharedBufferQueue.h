#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "threading/CoreRadioSharedBuffer.h"

// Unbounded hand-off queue of shared blocks between two threads, oldest first. It does not own
// the blocks. With the take-reference flag set it holds a counted reference to each queued block:
// the taker inherits that reference and drops it when done, and blocks that the queue lets go of
// unused have it dropped. Without the flag, a block that the queue lets go of unused is given back
// to its owner when nobody holds a counted reference to it, so it is never lost.
//
// A new queue does not accept blocks until StartAccepting.
template <typename T>
class CoreRadioSharedBufferQueue {
public:
    using Buffer = CoreRadioSharedBuffer<T>;

    explicit CoreRadioSharedBufferQueue(std::string name = {}, bool takeReference = true)
        : _takeReference(takeReference), _name(std::move(name)) {}

    ~CoreRadioSharedBufferQueue() {
        std::lock_guard<std::mutex> lock(_mutex);
        ClearLocked();
        _accepting = false;
        _condition.notify_all();
    }

    CoreRadioSharedBufferQueue(const CoreRadioSharedBufferQueue&) = delete;
    CoreRadioSharedBufferQueue& operator=(const CoreRadioSharedBufferQueue&) = delete;

    // Queues the block (taking a reference with the take-reference flag) and wakes the taker.
    // Returns false, leaving the block untouched, while the queue does not accept blocks.
    bool Append(Buffer* buffer) {
        if (buffer == nullptr) {
            return false;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_accepting) {
            return false;
        }
        if (_takeReference) {
            buffer->AddReference();
        }
        _queue.push_back(buffer);
        _condition.notify_one();
        return true;
    }

    // Queues count blocks in their order under one lock and wakes the taker once, so that a
    // taker that sleeps finds the whole run when it wakes. Null entries are skipped. Returns
    // false, leaving every block untouched, while the queue does not accept blocks.
    bool Append(Buffer* const* buffers, size_t count) {
        if (buffers == nullptr || count == 0) {
            return false;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_accepting) {
            return false;
        }
        bool queued = false;
        for (size_t i = 0; i < count; ++i) {
            Buffer* buffer = buffers[i];
            if (buffer == nullptr) {
                continue;
            }
            if (_takeReference) {
                buffer->AddReference();
            }
            _queue.push_back(buffer);
            queued = true;
        }
        if (queued) {
            _condition.notify_one();
        }
        return queued;
    }

    // The oldest block, waiting while the queue accepts and is empty; null once it stops
    // accepting. The caller inherits the queue's reference (if it took one).
    Buffer* Take() {
        std::unique_lock<std::mutex> lock(_mutex);
        _condition.wait(lock, [this] { return !_accepting || !_queue.empty(); });
        if (!_accepting) {
            return nullptr;
        }
        Buffer* buffer = _queue.front();
        _queue.pop_front();
        return buffer;
    }

    // The oldest block without waiting, or null.
    Buffer* TryTake() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_accepting || _queue.empty()) {
            return nullptr;
        }
        Buffer* buffer = _queue.front();
        _queue.pop_front();
        return buffer;
    }

    // Lets go of every queued block (see the class comment for where each one goes).
    void Clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        ClearLocked();
    }

    void StartAccepting() {
        std::lock_guard<std::mutex> lock(_mutex);
        _accepting = true;
    }

    // Stops accepting, lets go of every queued block and wakes the taker.
    void StopAccepting() {
        std::lock_guard<std::mutex> lock(_mutex);
        _accepting = false;
        ClearLocked();
        _condition.notify_all();
    }

    bool IsAccepting() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _accepting;
    }

    size_t GetSize() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _queue.size();
    }

    void SetTakeReference(bool takeReference) {
        std::lock_guard<std::mutex> lock(_mutex);
        _takeReference = takeReference;
    }

    bool GetTakeReference() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _takeReference;
    }

    const std::string& GetName() const { return _name; }

private:
    // Called with the queue's mutex held; releasing a block takes the block's mutex and then its
    // owner's, never this queue's, so no lock cycle arises.
    void ClearLocked() {
        while (!_queue.empty()) {
            Buffer* buffer = _queue.front();
            _queue.pop_front();
            if (_takeReference) {
                buffer->DropReference();
            } else {
                buffer->GiveBackIfUnreferenced();
            }
        }
    }

    std::deque<Buffer*> _queue;
    std::condition_variable _condition;
    mutable std::mutex _mutex;
    bool _accepting = false;
    bool _takeReference = true;
    std::string _name;
};
