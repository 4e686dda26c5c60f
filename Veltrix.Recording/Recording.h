#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Veltrix.Recording/RiffWave.h"
#include "Veltrix.Shared/Event.h"

// The recorder: blocks of interleaved samples handed in on one thread pass through a ring of
// QueueSize slots to a worker of its own, which writes them into one WAV/RF64 file per recording.
// While idle it can keep the last ten seconds of audio (the pre-roll), written first by the next
// recording. The ring is single producer, single consumer: the producer owns the head, the worker
// the tail. A block that finds the ring full is dropped and counted, never written over a slot
// the worker may still be reading.
class Recording {
public:
    static constexpr uint32_t QueueSize = 16;
    static constexpr uint32_t PrerollQueueSize = 20;
    // Half a second of 48000 Hz stereo per pre-roll slot.
    static constexpr size_t PrerollSlotValues = 48000;

    using WriterFactory = std::function<std::unique_ptr<RiffWave>(const std::string& fileName,
                                                                  uint16_t channels, uint32_t sampleRate)>;

    Recording();
    // The factory makes each recording's writer (tests put a sink of their own under it).
    explicit Recording(WriterFactory factory);
    // Stops a running recording (its file is closed before this returns).
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Begins a recording unless one runs; waits first for a worker that is still closing the
    // previous file.
    void Start(const std::string& fileName, uint16_t channels, uint32_t sampleRate, bool calculatePeakValues);
    // Ends the recording: the worker drains the ring and closes the file before this returns. On
    // the worker itself (an abort handler) it only asks the worker to finish.
    void Stop();
    // One block; copied, the caller may reuse it at once.
    void Write(std::span<const float> values);
    void ResetPreroll();

    bool PrerollEnabled() const { return prerollEnabled_; }
    void SetPrerollEnabled(bool value);

    bool IsRecording() const { return running_.load(std::memory_order_acquire); }
    // Bytes of 16-bit sample data written.
    uint64_t OutputSize() const { return outputSize_.load(std::memory_order_relaxed) * 2; }
    // Whole seconds written.
    uint64_t DurationSeconds() const;
    uint64_t Overflows() const { return overflows_.load(std::memory_order_relaxed); }
    float LeftPeak() const { return leftPeak_.load(std::memory_order_relaxed); }
    float RightPeak() const { return rightPeak_.load(std::memory_order_relaxed); }
    // The file's path as created (a taken name gets a counter).
    std::string FileName() const;
    int32_t PrerollFillCount() const { return prerollFillCount_; }
    static constexpr int32_t PrerollFillMax() { return PrerollQueueSize; }

    // Raised on the worker thread.
    Event<>& OnOutputSizeChanged() { return outputSizeChanged_; }
    // Raised on the producer's thread.
    Event<>& OnPrerollFillLevelChanged() { return prerollFillLevelChanged_; }
    // Raised on the worker thread with the cause; the recorder stays recording until Stop.
    Event<const std::string&>& OnRecordingAborted() { return recordingAborted_; }

private:
    void WorkerThreadLoop(std::vector<std::vector<float>> preroll);
    void WritePreroll(std::span<const float> values);
    std::vector<std::vector<float>> TakePreroll();
    void CalculatePeakValues(std::span<const float> block);
    void JoinWorker();

    WriterFactory factory_;
    std::thread workerThread_;
    // Set by the worker itself: Stop compares against it without touching workerThread_, which
    // the next Start may be replacing meanwhile.
    std::atomic<std::thread::id> workerId_{};
    std::atomic<bool> running_{false};

    std::mutex eventMutex_;
    std::condition_variable eventCondition_;
    bool eventSet_ = false;

    std::atomic<uint32_t> headPosition_{0};
    std::atomic<uint32_t> tailPosition_{0};
    std::atomic<uint64_t> outputSize_{0};
    std::atomic<uint64_t> overflows_{0};
    std::atomic<float> leftPeak_{-100.0f};
    std::atomic<float> rightPeak_{-100.0f};
    std::array<std::vector<float>, QueueSize> data_;

    mutable std::mutex fileNameMutex_;
    std::string fileName_;
    uint16_t channels_ = 2;
    uint32_t sampleRate_ = 48000;
    bool calculatePeakValues_ = true;

    // Producer's thread only.
    std::array<std::vector<float>, PrerollQueueSize> prerollData_;
    uint32_t prerollHeadPosition_ = 0;
    size_t prerollHeadOffset_ = 0;
    uint32_t prerollTailPosition_ = 0;
    int32_t prerollFillCount_ = 0;
    bool prerollEnabled_ = false;

    Event<> outputSizeChanged_;
    Event<> prerollFillLevelChanged_;
    Event<const std::string&> recordingAborted_;
};
