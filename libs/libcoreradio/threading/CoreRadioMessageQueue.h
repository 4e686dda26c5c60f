#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// One pooled message: a vector of elements of fixed capacity, of which length are in use. The tag
// lets the owner say what kind of content the message holds.
template <typename T, typename Tag>
struct CoreRadioMessageQueueMessage {
    std::vector<T> data;
    uint32_t length = 0;
    uint32_t capacity = 0;
    Tag tag{};

    explicit CoreRadioMessageQueueMessage(uint32_t size) : data(size), capacity(size) {}
};

// A fixed pool of messages passed from a producer thread to a consumer thread without allocating
// per message. Nothing here waits: a producer that finds no free message drops its data, and the
// owner wakes its consumer itself. The free list is used last-in first-out so that the most
// recently used (cache-warm) message is reused first.
//
// Lock order where both are held: filled mutex, then free mutex.
template <typename T, typename Tag>
class CoreRadioMessageQueue {
public:
    using Message = CoreRadioMessageQueueMessage<T, Tag>;

    CoreRadioMessageQueue() = default;
    ~CoreRadioMessageQueue() {
        std::scoped_lock lock(_filledMutex, _freeMutex);
        _active = false;
        _free.clear();
        _filled.clear();
        _all.clear();
    }

    CoreRadioMessageQueue(const CoreRadioMessageQueue&) = delete;
    CoreRadioMessageQueue& operator=(const CoreRadioMessageQueue&) = delete;

    // Replaces the pool with count free messages of size elements and activates the queue. No
    // message of the old pool may still be held by a producer or consumer.
    void Reset(uint32_t count, uint32_t size) {
        std::scoped_lock lock(_filledMutex, _freeMutex);
        _filled.clear();
        _free.clear();
        _all.clear();
        for (uint32_t i = 0; i < count; ++i) {
            _all.push_back(std::make_unique<Message>(size));
            _free.push_back(_all.back().get());
        }
        _messageCount = count;
        _messageSize = size;
        _active = true;
    }

    // Clears the active flag: free messages are no longer handed out and nothing more is queued.
    void Deactivate() {
        std::scoped_lock lock(_filledMutex, _freeMutex);
        _active = false;
    }

    bool IsActive() const {
        std::lock_guard<std::mutex> lock(_freeMutex);
        return _active;
    }

    Message* PopFree() {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (!_active || _free.empty()) {
            return nullptr;
        }
        Message* message = _free.back();
        _free.pop_back();
        return message;
    }

    void PushFree(Message* message) {
        if (message == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (_active) {
            _free.push_back(message);
        }
    }

    // Returns false (the message is not queued; the caller may free it) while the queue is
    // inactive.
    bool PushFilled(Message* message) {
        if (message == nullptr) {
            return false;
        }
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (!_active) {
            return false;
        }
        _filled.push_back(message);
        return true;
    }

    Message* PopFilled() {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (_filled.empty()) {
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

    uint32_t GetFreeCount() const {
        std::lock_guard<std::mutex> lock(_freeMutex);
        return static_cast<uint32_t>(_free.size());
    }

    uint32_t GetMessageCount() const { return _messageCount; }
    uint32_t GetMessageSize() const { return _messageSize; }

private:
    std::list<std::unique_ptr<Message>> _all;
    std::vector<Message*> _free;
    mutable std::mutex _freeMutex;
    std::list<Message*> _filled;
    mutable std::mutex _filledMutex;
    uint32_t _messageCount = 0;
    uint32_t _messageSize = 0;
    bool _active = false;
};
