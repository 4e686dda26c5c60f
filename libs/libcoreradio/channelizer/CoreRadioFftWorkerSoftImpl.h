#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "channelizer/ICoreRadioFftWorker.h"
#include "threading/CoreRadioSharedBufferFifo.h"
#include "threading/CoreRadioSharedBufferPool.h"
#include "threading/CoreRadioWorkerThread.h"

// Software FFT worker. The source's thread copies samples into pooled input blocks (OnIqReady);
// the worker thread gathers them into a work array of N samples whose first L-1 are the last L-1
// of the previous block (overlap-save), transforms it once per step = N - (L-1) new samples and
// hands each spectrum block, reference-counted, to the FFT-ready callback. A block returns to the
// spectrum pool when its last reference is dropped; the worker never drops a spectrum, it waits
// for the pool instead.
class CoreRadioFftWorkerSoftImpl : public CoreRadioWorkerThread, public ICoreRadioFftWorker {
public:
    static constexpr uint32_t kFilterLength = 2049;
    // Limits of Configure: rates above this would need transforms beyond any display device.
    static constexpr double kMaxSampleRate = 250e6;
    static constexpr uint32_t kMaxBufferCount = 64;
    static constexpr uint32_t kMaxBlockLength = 1u << 24;
    static constexpr uint64_t kMaxInputSamples = 1ull << 28;

    CoreRadioFftWorkerSoftImpl();
    ~CoreRadioFftWorkerSoftImpl() override;

    // Builds the input queue and the spectrum pool and starts the thread. Made on a stopped
    // worker; true (and nothing changes) while it runs. False before a valid Configure.
    bool Start() override;
    // Stops the queue and the pool, waits until every spectrum block is back, destroys the pool's
    // blocks and joins the thread. Down-converters must have given back their blocks first.
    bool Stop() override;
    // Sample rate, number of input blocks and their length. Returns false and keeps the previous
    // values when the rate is not in (0, kMaxSampleRate] or the queue sizes are 0 or too large.
    // Takes effect at the next Start.
    bool Configure(double sampleRate, uint32_t bufferCount, uint32_t blockLength) override;
    // Source thread: copies the samples into the input blocks. Without blocking, samples that find
    // no free block are dropped; with blocking, the call waits for one.
    void OnIqReady(complex_t* samples, uint32_t count, bool blocking) override;
    // This worker makes no display spectrum: accepted and ignored.
    void SetDisplayFftSize(uint32_t size) override;
    void SetDisplayFftRate(uint32_t rate) override;
    double GetSampleRate() const override;
    uint32_t GetFftSize() const override;
    uint32_t GetFilterLength() const override;
    ICoreRadioFftDownconvert* CreateDownconvert(ICoreRadioFftDownconvertListener& listener,
                                                uint64_t receiverId) override;
    void DestroyDownconvert(ICoreRadioFftDownconvert* downconvert) override;
    bool ConfigureDownconvert(ICoreRadioFftDownconvert* downconvert, double sampleRate, uint32_t fftSize,
                              uint32_t filterLength, uint32_t bufferMs) override;
    bool SetDownconvertDecimation(ICoreRadioFftDownconvert* downconvert, uint32_t exponent) override;
    bool SetDownconvertSampleRate(ICoreRadioFftDownconvert* downconvert, double sampleRate) override;
    void SetDownconvertFrequencyOffset(ICoreRadioFftDownconvert* downconvert, int32_t offsetHz) override;
    // Set while the worker is stopped; called on the worker thread with every spectrum block.
    void SetFftReadyCallback(const FftReadyCallback& callback) override;
    void SetFftBurstReadyCallback(const FftBurstReadyCallback& callback) override;
    void SetDisplayReadyCallback(const DisplayReadyCallback& callback) override;
    void SetDisplayFftSizeChangedCallback(const DisplayFftSizeChangedCallback& callback) override;

    uint32_t GetOverlapLength() const { return _overlapLength; }
    uint32_t GetStep() const { return _step; }
    uint32_t GetBufferCount() const { return _bufferCount; }
    uint32_t GetBlockLength() const { return _blockLength; }

    // FFT size for a sample rate and filter length: max(1024, 2^ceil(log2 trunc(rate/1000)),
    // 2^ceil(log2(4L - 4))).
    static uint32_t CalculateFftSize(double sampleRate, uint32_t filterLength);

protected:
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    // Spectrum blocks: as many as input blocks, at least kMinSpectrumBlocks, and room for the
    // spectra of two input blocks (up to kMaxBurstSpectrumBlocks), so that spectra are handed on
    // in bursts of about one input block's worth (see the worker loop): each down-converter then
    // wakes about once per input block.
    static constexpr uint32_t kMinSpectrumBlocks = 12;
    static constexpr uint32_t kMaxBurstSpectrumBlocks = 32;
    uint32_t SpectrumBlockCount() const {
        const uint32_t perInputBlock = _step > 0 ? (_blockLength + _step - 1) / _step : 1;
        return std::max(
            {_bufferCount, kMinSpectrumBlocks, std::min(2 * perInputBlock, kMaxBurstSpectrumBlocks)});
    }

    CoreRadioSharedBufferFifo<complex_t> _inputQueue;
    CoreRadioSharedBufferPool<complex_t> _spectrumPool;
    // Held by the producer for a whole OnIqReady and by Start while it rebuilds the input blocks,
    // so the blocks are never replaced under a producer's copy.
    std::mutex _producerMutex;
    uint32_t _bufferCount = 0;
    uint32_t _blockLength = 0;
    uint32_t _overlapLength = 0;
    uint32_t _step = 0;
    double _sampleRate = 0.0;
    uint32_t _fftSize = 0;
    uint32_t _filterLength = kFilterLength;
    FftReadyCallback _fftReadyCallback;
    FftBurstReadyCallback _fftBurstReadyCallback;
};
