/*
 * Runs the posting and worker halves that the stream processors share, leaving the block length
 * and the encoding to the derived class. Post feeds the FIFO, WorkerThreadLoop takes blocks out
 * and passes each to ProcessBlock, and a stop request deactivates the FIFO.
 */
#include "server/ClientFifoProcessor.h"

#include <utility>

ClientFifoProcessor::ClientFifoProcessor(std::string name, IClientStreamSink& session, uint64_t managerId,
                                         uint32_t receiverId)
    : CoreRadioWorkerThread(std::move(name)),
      _session(session),
      _managerId(managerId),
      _receiverId(receiverId) {}

ClientFifoProcessor::~ClientFifoProcessor() {
    // Derived destructors stop first (their ProcessBlock must not run once they are gone); this
    // covers a derived class that did not.
    StopWorkerThread();
}

void ClientFifoProcessor::Start() {
    if (IsWorkerThreadRunning()) {
        return;
    }
    // The pool is made before the worker exists, so nothing holds an old block; a changed block
    // length is picked up here only.
    _fifo.Reset(kPoolCount, GetPoolBlockLength());
    StartWorkerThread();
}

void ClientFifoProcessor::Stop() {
    StopWorkerThread();
}

void ClientFifoProcessor::SignalWorkerThread() {
    _fifo.Deactivate();
}

void ClientFifoProcessor::Post(const complex_t* elements, uint32_t count) {
    if (!IsWorkerThreadRunning() || !_fifo.IsActive()) {
        return;
    }
    _fifo.Put(elements, count, false);
}

void ClientFifoProcessor::WorkerThreadLoop() {
    while (IsWorkerThreadRunning()) {
        CoreRadioSharedBuffer<complex_t>* block = _fifo.Take();
        if (block == nullptr) {
            return;
        }
        // A stop may arrive while Take is waiting: the block then goes back unencoded, and the
        // session is not called.
        if (!IsWorkerThreadRunning()) {
            block->GiveBack();
            return;
        }
        ProcessBlock(*block);
    }
}
