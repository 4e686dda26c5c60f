#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// One pooled message: its elements, how many are in use and how many fit.
template <typename T>
struct CoreRadioMessageQueueMessage {
    std::vector<T> data;
    size_t used = 0;
    size_t capacity = 0;
};

// A fixed pool of messages between one producer and one consumer that never pushes back: when
// every message is taken the producer gets none and drops its data. The tag only tells instances
// of one element type apart.
//
// The queue owns every message; users borrow them (TakeFree -> fill -> QueueFilled on the
// producer side, TakeFilled -> read -> Free on the consumer side). A message handed back while the
// queue is inactive stays owned and unused until the next Reset. Reset and destruction must not
// run while a message is borrowed.
template <typename T, typename Tag>
class CoreRadioMessageQueue {
public:
    using Message = CoreRadioMessageQueueMessage<T>;

    CoreRadioMessageQueue() = default;
    ~CoreRadioMessageQueue() {
        std::scoped_lock lock(_freeMutex, _filledMutex);
        _active = false;
        _free.clear();
        _filled.clear();
        _all.clear();
    }
    CoreRadioMessageQueue(const CoreRadioMessageQueue&) = delete;
    CoreRadioMessageQueue& operator=(const CoreRadioMessageQueue&) = delete;

    // `count` free messages of `size` elements each; the queue becomes active.
    void Reset(size_t count, size_t size) {
        std::scoped_lock lock(_freeMutex, _filledMutex);
        _filled.clear();
        _free.clear();
        _all.clear();
        for (size_t i = 0; i < count; ++i) {
            auto message = std::make_unique<Message>();
            message->data.resize(size);
            message->capacity = size;
            _free.push_back(message.get());
            _all.push_back(std::move(message));
        }
        _count = count;
        _size = size;
        _active = true;
    }

    // The most recently freed message (warm in the cache), or null when none is free or the queue
    // is inactive.
    Message* TakeFree() {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (!_active || _free.empty()) {
            return nullptr;
        }
        Message* message = _free.back();
        _free.pop_back();
        return message;
    }

    void QueueFilled(Message* message) {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (_active && message != nullptr) {
            _filled.push_back(message);
        }
    }

    // The oldest filled message, or null.
    Message* TakeFilled() {
        std::lock_guard<std::mutex> lock(_filledMutex);
        if (_filled.empty()) {
            return nullptr;
        }
        Message* message = _filled.front();
        _filled.pop_front();
        return message;
    }

    void Free(Message* message) {
        std::lock_guard<std::mutex> lock(_freeMutex);
        if (_active && message != nullptr) {
            message->used = 0;
            _free.push_back(message);
        }
    }

    bool IsActive() const { return _active; }
    size_t GetCount() const { return _count; }
    size_t GetSize() const { return _size; }
    size_t GetFilledCount() {
        std::lock_guard<std::mutex> lock(_filledMutex);
        return _filled.size();
    }

private:
    std::vector<std::unique_ptr<Message>> _all;
    std::mutex _freeMutex;
    std::vector<Message*> _free;
    std::mutex _filledMutex;
    std::deque<Message*> _filled;
    std::atomic<size_t> _count{0};
    std::atomic<size_t> _size{0};
    std::atomic<bool> _active{false};
};
