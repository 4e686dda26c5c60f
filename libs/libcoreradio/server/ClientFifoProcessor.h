#pragma once

#include <cstdint>
#include <string>

#include "server/IClientProcessor.h"
#include "server/IClientStreamSink.h"
#include "threading/CoreRadioSharedBufferFifo.h"
#include "threading/CoreRadioWorkerThread.h"

// The common body of the audio and raw IQ processors: the receiver's thread posts into a FIFO of
// ten fixed blocks and never waits (data that finds no free block is dropped), and a worker
// thread encodes each full block and hands it to the session. Stop deactivates the FIFO, so posts
// after it are ignored; Start makes a fresh pool.
class ClientFifoProcessor : public CoreRadioWorkerThread, public IClientProcessor {
public:
    static constexpr uint32_t kPoolCount = 10;

    ClientFifoProcessor(std::string name, IClientStreamSink& session, uint64_t managerId,
                        uint32_t receiverId);
    ~ClientFifoProcessor() override;

    void Start() override;
    void Stop() override;
    void SignalWorkerThread() override;
    void WorkerThreadLoop() override;

    uint64_t GetManagerId() const { return _managerId; }
    uint32_t GetReceiverId() const { return _receiverId; }

protected:
    // The block length (elements) of the pool that the next Start makes.
    virtual uint32_t GetPoolBlockLength() const = 0;
    // Encodes one full block and gives it back to the FIFO (before calling the session).
    virtual void ProcessBlock(CoreRadioSharedBuffer<complex_t>& block) = 0;
    void Post(const complex_t* elements, uint32_t count);

    IClientStreamSink& _session;
    const uint64_t _managerId;
    const uint32_t _receiverId;
    CoreRadioSharedBufferFifo<complex_t> _fifo;
};
