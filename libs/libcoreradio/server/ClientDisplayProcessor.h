#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "server/ClientZstdCompressor.h"
#include "server/IClientStreamSink.h"
#include "threading/CoreRadioMessageQueue.h"
#include "threading/CoreRadioWorkerThread.h"

// Passes one receiver's main display lines to its session, zstd compressed (level 22) or as they
// are. The display thread queues a copy of each line in a pool of ten messages and never waits;
// lines that find no free message, or are longer than a message, are dropped.
class ClientDisplayProcessor : public CoreRadioWorkerThread {
public:
    static constexpr uint32_t kPoolCount = 10;
    static constexpr uint32_t kMessageCapacity = 8192;

    ClientDisplayProcessor(IClientStreamSink& session, uint64_t managerId, uint32_t receiverId);
    ~ClientDisplayProcessor() override;

    // Start makes a fresh pool; Stop only ends the worker (lines posted later still queue until
    // the pool is used up).
    void Start();
    void Stop();
    void SetUseCompression(bool enable) { _useCompression = enable; }
    void PostDisplay(const uint8_t* line, uint32_t length);

    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

    uint32_t GetQueuedCount() const { return _queue.GetFilledCount(); }

private:
    using Queue = CoreRadioMessageQueue<uint8_t, bool>;

    IClientStreamSink& _session;
    const uint64_t _managerId;
    const uint32_t _receiverId;
    ClientZstdCompressor _compressor{22};
    std::atomic<bool> _useCompression{true};
    Queue _queue;
    std::mutex _wakeMutex;
    std::condition_variable _wake;
};
