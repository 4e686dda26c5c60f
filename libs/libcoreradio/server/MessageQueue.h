#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// One pooled byte message of a session queue. data is brought to exactly size bytes before every
// use, so memory is taken only when a message is first used or after the size changed.
template <typename T>
struct MessageQueueMessage {
    std::vector<T> data;
    uint64_t length = 0;  // valid elements
    uint64_t size = 0;    // the size this message is meant to have

    T* Prepare() {
        if (data.size() != size) {
            data.resize(size);
        }
        return data.data();
    }

    // Room for at least `wanted` elements, up to size; the room there is, is data.size(). A short
    // message takes (and touches) only what it needs of a pool sized for the largest.
    T* Reserve(uint64_t wanted) {
        const uint64_t target = wanted < size ? wanted : size;
        if (data.size() < target || data.size() > size) {
            data.resize(target);
        }
        return data.data();
    }
};

// The pooled message queue between the threads of one client session. No operation waits; a
// producer that finds the pool empty decides what to drop, and the owner wakes its consumer.
// The free list is last-in first-out so that cache-warm, already sized messages are reused first.
template <typename T>
class MessageQueue {
public:
    using Message = MessageQueueMessage<T>;

    MessageQueue(uint32_t count, uint64_t size) : _currentSize(size), _wantedSize(size), _poolCount(count) {
        for (uint32_t i = 0; i < count; ++i) {
            _all.push_back(std::make_unique<Message>());
            _all.back()->size = size;
            _free.push_back(_all.back().get());
        }
        _running = true;
    }

    ~MessageQueue() { Stop(); }

    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    Message* PopFree() {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (!_running || _free.empty()) {
            return nullptr;
        }
        Message* message = _free.back();
        _free.pop_back();
        return message;
    }

    void PushFree(Message* message) {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (!_running || message == nullptr) {
            return;
        }
        if (_wantedSize != _currentSize && message->size != _wantedSize) {
            message->size = _wantedSize;
            if (_resizeCountdown-- == 1) {
                _currentSize = _wantedSize;
            }
        }
        _free.push_back(message);
    }

    void PushFilled(Message* message) {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (_running && message != nullptr) {
            _filled.push_back(message);
        }
    }

    Message* PopFilled() {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (!_running || _filled.empty()) {
            return nullptr;
        }
        Message* message = _filled.front();
        _filled.pop_front();
        return message;
    }

    uint32_t GetFilledCount() const {
        std::lock_guard<std::mutex> lock(_filledMutex);
        return static_cast<uint32_t>(_filled.size());
    }

    // Messages take the new size one by one as they come back to the free list.
    void SetMessageSize(uint64_t size) {
        std::lock_guard<std::mutex> lock(_freeMutex);
        _wantedSize = size;
        _resizeCountdown = static_cast<int32_t>(_poolCount);
    }

    void Stop() {
        std::scoped_lock lock(_filledMutex, _freeMutex);
        _running = false;
    }

    uint64_t GetCurrentMessageSize() const {
        std::lock_guard<std::mutex> lock(_freeMutex);
        return _currentSize;
    }

private:
    std::vector<Message*> _free;
    mutable std::mutex _freeMutex;
    std::list<Message*> _filled;
    mutable std::mutex _filledMutex;
    std::list<std::unique_ptr<Message>> _all;
    bool _running = false;
    uint64_t _currentSize;
    uint64_t _wantedSize;
    int32_t _resizeCountdown = 0;
    uint32_t _poolCount;
};
