#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "rds/CoreRadioRdsDecoder.h"
#include "rds/CoreRadioRdsDemodulator.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBufferFifo.h"
#include "threading/CoreRadioWorkerThread.h"

// Runs the RDS chain of one WFM receiver on a worker thread of its own ("RdsProcessor"): the
// receiver's thread only copies multiplex samples into a queue of five 50 ms blocks and never
// waits; the worker passes each block through the demodulator, whose bits go to the block
// decoder, whose groups go to the group decoder. Updates and constellation points leave through
// the two functions the owner installs (before the first Start); they run on the worker thread.
//
// Threads: the owner's processing thread calls Configure, Start, Stop and Enqueue; control threads
// call Reset and SetIsRbdsStandard.
class CoreRadioRdsProcessor : public CoreRadioWorkerThread {
public:
    using UpdateFunction = std::function<void(CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi,
                                              std::string ps, std::string rt, std::string pty, bool flag)>;
    using ConstellationFunction = CoreRadioRdsDemodulator::ConstellationFunction;

    // One second of multiplex: a worker held up by a busy machine catches up instead of losing bits.
    static constexpr uint32_t kBufferCount = 20;
    static constexpr uint32_t kBlockMilliseconds = 50;
    // Highest multiplex rate accepted (keeps the 50 ms blocks to a sane size).
    static constexpr double kMaxSampleRate = 20e6;

    CoreRadioRdsProcessor();
    ~CoreRadioRdsProcessor() override;

    void SetUpdateFunction(UpdateFunction function) { _updateFunction = std::move(function); }
    void SetConstellationFunction(ConstellationFunction function) {
        _constellationFunction = std::move(function);
    }

    // Sets the multiplex rate, configures the demodulator and requests a reset of the chain. Meant
    // to be called between Stop and Start; called while started it stops the worker for the change
    // and starts it again. A rate that is not finite, positive and at most kMaxSampleRate is
    // rejected (false) and the configuration stays.
    bool Configure(double fs);
    // Sizes the queue for the configured rate and starts the worker. Does nothing when started;
    // false when no rate has been configured or the thread cannot be started.
    bool Start();
    // Stops and joins the worker; queued blocks stay until the next Start.
    void Stop();
    // Copies count samples (0: the block's whole length) into the queue; never blocks. Samples
    // that find no free block are dropped (the decoder resynchronises by itself).
    void Enqueue(CoreRadioBuffer<float>& samples, uint32_t count);
    // Requests a reset of demodulator, block decoder and group decoder before the next block.
    void Reset();
    void SetIsRbdsStandard(bool rbds);

    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

    // Samples per queued block: 50 ms at fs rounded up to the next multiple of 8 above it.
    static uint32_t BlockSize(double fs);
    uint32_t GetBlockSize() const { return _fifo.GetBufferLength(); }
    uint32_t GetFillPosition() const { return _fifo.GetFillPosition(); }
    uint32_t GetFilledCount() const { return _fifo.GetFilledCount(); }
    double GetSampleRate() const { return _sampleRate; }
    bool IsStarted() const { return _started; }

private:
    double _sampleRate = 0.0;
    CoreRadioSharedBufferFifo<float> _fifo;
    bool _started = false;
    std::atomic<bool> _resetRequest{false};
    // Samples accepted by Enqueue and samples processed by the worker since Start, and the sample
    // count after which blocks were lost (kNoGap when none): the decoders start afresh at the gap
    // rather than splicing bits from both sides of it into a group that may pass its checkwords.
    static constexpr uint64_t kNoGap = UINT64_MAX;
    uint64_t _acceptedSamples = 0;
    uint64_t _processedSamples = 0;
    std::atomic<uint64_t> _gapAt{kNoGap};
    CoreRadioRdsDemodulator _demodulator;
    CoreRadioRdsDecoder _blockDecoder;
    CoreRadioRdsGroupDecoder _groupDecoder;
    UpdateFunction _updateFunction;
    ConstellationFunction _constellationFunction;
};
