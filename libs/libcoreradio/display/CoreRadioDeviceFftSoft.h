#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "display/CoreRadioDeviceFftBase.h"
#include "threading/CoreRadioWorkerThread.h"

// Software display FFT. The caller's thread copies samples into an input ring and never waits; a
// worker thread of its own takes frames of N samples from the ring (overlapping frames when the
// input brings fewer than N samples per frame period, frames with gaps otherwise), windows and
// transforms them, converts the result to levels in dB and hands each row to the line
// post-processing of the base. Every frame the input brings becomes a row, so the rows follow the
// input at the set rate however the input is cut into blocks; pacing only spreads the rows of a
// block over its time (one frame period apart, half of one while a backlog is worked off). Only a
// backlog of more than kMaxLagSeconds (input arriving faster than real time) is dropped, back to
// the newest frame, so the display stays at real time.
//
// With overlapping frames the input ring holds kQueueSeconds of input (at least 2 N samples); with
// gaps, where only the frames' own samples enter it, it holds the frames of the largest backlog
// kept and a burst. The worker takes samples as they arrive, so the ring only has to bridge the
// worker's pauses between frames; it grows when a new size or rate needs more. A
// display FFT started before its input rate is known waits, without spinning, until the rate is
// set, and sizes its ring then. The ring is only ever replaced while the producer is held off.
//
// With gaps between frames the producer itself follows the frame pattern (N samples kept, then
// the gap passed over) and copies only the samples that frames read: at a high input rate most
// of the input is never shown, and it is neither copied nor held. The worker then finds whole
// frames in the ring and has no gap to take out of it.
class CoreRadioDeviceFftSoft : public CoreRadioWorkerThread, public CoreRadioDeviceFftBase {
public:
    static constexpr double kQueueSeconds = 0.5;
    static constexpr uint64_t kMinQueueCapacity = 1u << 17;
    static constexpr uint64_t kMaxQueueCapacity = 1u << 24;
    static constexpr int32_t kDefaultFramePeriodUs = 40000;
    // Input that arrives at once: sources hand in blocks of up to this length.
    static constexpr double kBurstSeconds = 0.1;
    // The display may lag the input by this much before frames are dropped.
    static constexpr double kMaxLagSeconds = 0.25;

    struct FramePlan {
        uint32_t keep = 0;
        uint32_t read = 0;
        uint32_t skip = 0;
        uint32_t drain = 0;
        bool skipMode = false;
    };

    explicit CoreRadioDeviceFftSoft(bool multipleClients);
    ~CoreRadioDeviceFftSoft() override;

    // Starts the worker (nothing when it runs). The ring is sized for the input rate in force; when
    // no rate is known yet the worker waits for one.
    bool Start() override;
    bool Stop() override;
    void SetInputSampleRate(double rate, unsigned int blockLengthMs) override;
    void SetFftPerSecond(unsigned int rate) override;
    // Never blocks: a block that does not fit into the free part of the ring is dropped whole.
    void OnIqReady(complex_t* samples, unsigned int count) override;
    void OnFftReady(float* levels, unsigned int count) override;

    int32_t GetFramePeriodUs() const { return _framePeriodUs; }
    // Size of the input ring and samples waiting in it.
    uint64_t GetInputQueueCapacity();
    int64_t GetInputQueueFill();
    // True while the worker is parked until an input rate is set.
    bool IsWaitingForInputRate() const { return _waitingForRate; }

    // Frame plan for size N, frame period and input rate (see the class comment).
    static FramePlan CalculateFftParameters(uint32_t fftSize, int32_t periodUs, double rate);
    // Ring capacity for an input rate, transform size and frame period (see the class comment).
    static uint64_t CalculateQueueCapacity(double rate, uint32_t fftSize,
                                           int32_t periodUs = kDefaultFramePeriodUs);

protected:
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    enum class Step { Keep, Read, Skip, Compute, Drain, Pace };

    // Replaces the ring when it is smaller than capacity (or always, with force). Holds the
    // producer off while it does. False when the memory could not be had.
    bool PrepareQueue(uint64_t capacity, bool force);
    // Sets the producer's frame pattern: of every store + skip samples, the first store are put
    // into the ring and the rest passed over (store 0: every sample is put into the ring). The
    // pattern starts afresh with the next sample unless it is the one in force.
    void SetFramePattern(uint32_t store, uint32_t skip);
    // Drops what waits in the ring (only the worker calls it).
    void DiscardQueued();
    // Takes count samples into out (or past them when out is null). False when the queue stopped
    // before all were taken.
    bool TakeSamples(complex_t* out, uint64_t count);
    // Complete frames waiting in the ring for the plan in force.
    uint64_t FramesWaiting(const FramePlan& plan);
    // Frames a burst of input brings at a frame period, and the backlog beyond which frames are
    // dropped.
    static uint64_t BurstFrames(int32_t periodUs);
    static uint64_t LagFrames(int32_t periodUs);
    static uint64_t MaxFramesBehind(int32_t periodUs, const FramePlan& plan, uint64_t capacity);
    // Waits until an input rate is known; false when the worker is stopped meanwhile.
    bool WaitForInputRate();
    void FreeQueue();

    std::atomic<int32_t> _framePeriodUs{kDefaultFramePeriodUs};
    std::atomic<bool> _waitingForRate{false};

    std::mutex _pacingMutex;
    std::condition_variable _pacingCondition;

    // Input ring. _queueMutex guards indices, fill and the stopped flag; copies run outside it.
    // _producerMutex is held by the producer for a whole OnIqReady (taken without waiting) and by
    // whoever replaces the ring.
    std::mutex _producerMutex;
    std::mutex _queueMutex;
    std::condition_variable _dataCondition;
    complex_t* _queue = nullptr;
    uint64_t _queueCapacity = 0;
    uint64_t _writeIndex = 0;
    uint64_t _readIndex = 0;
    int64_t _fill = 0;
    bool _stopped = true;
    // Frame pattern of the producer (see SetFramePattern) and its position within the pattern.
    uint64_t _patternStore = 0;
    uint64_t _patternSkip = 0;
    uint64_t _patternPosition = 0;
};
