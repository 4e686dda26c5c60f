/*
 * Moves display lines from the posting thread to the session through one message queue:
 * PostDisplay copies into a free message, and the worker sends filled ones and returns them to the
 * free side. The queue holds the data, while the condition variable carries only the wake-up.
 * Stopping uses that same condition variable, so the worker sleeps in one place for both events.
 */
#include "server/ClientDisplayProcessor.h"

#include <cstring>

ClientDisplayProcessor::ClientDisplayProcessor(IClientStreamSink& session, uint64_t managerId,
                                               uint32_t receiverId)
    : CoreRadioWorkerThread("ClientDisplayProcessor"),
      _session(session),
      _managerId(managerId),
      _receiverId(receiverId) {}

ClientDisplayProcessor::~ClientDisplayProcessor() {
    Stop();
    _queue.Deactivate();
}

void ClientDisplayProcessor::Start() {
    // A second Start must not reset the pool under a worker that may be holding one of its
    // messages.
    if (IsWorkerThreadRunning()) {
        return;
    }
    _queue.Reset(kPoolCount, kMessageCapacity);
    StartWorkerThread();
}

void ClientDisplayProcessor::Stop() {
    StopWorkerThread();
}

void ClientDisplayProcessor::SignalWorkerThread() {
    std::lock_guard<std::mutex> lock(_wakeMutex);
    _wake.notify_all();
}

void ClientDisplayProcessor::PostDisplay(const uint8_t* line, uint32_t length) {
    Queue::Message* message = _queue.PopFree();
    if (message == nullptr) {
        return;
    }
    if (length > message->capacity) {
        _queue.PushFree(message);
        return;
    }
    std::memcpy(message->data.data(), line, length);
    message->length = length;
    if (!_queue.PushFilled(message)) {
        return;
    }
    // Taking the mutex keeps the notify from falling between the worker's test of the queue and
    // its sleep, where it would be lost.
    std::lock_guard<std::mutex> lock(_wakeMutex);
    _wake.notify_one();
}

void ClientDisplayProcessor::WorkerThreadLoop() {
    while (true) {
        {
            std::unique_lock<std::mutex> lock(_wakeMutex);
            _wake.wait(lock, [this] {
                return !IsWorkerThreadRunning() || (_queue.IsActive() && _queue.GetFilledCount() > 0);
            });
            if (!IsWorkerThreadRunning()) {
                return;
            }
        }
        while (Queue::Message* message = _queue.PopFilled()) {
            if (!_useCompression) {
                // The session reads the message's own buffer here, so the message goes back only
                // after the call.
                _session.MainDisplayReady(_receiverId, message->data.data(), message->length, false);
                _queue.PushFree(message);
                continue;
            }
            const size_t size = _compressor.Compress(message->data.data(), message->length);
            // The compressor's buffer now holds the result, so the message is free before the
            // session runs. A size of 0 drops the line.
            _queue.PushFree(message);
            if (size > 0) {
                _session.MainDisplayReady(_receiverId, _compressor.Data(), static_cast<uint32_t>(size), true);
            }
        }
    }
}
