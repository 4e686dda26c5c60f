/*
 * Takes sample blocks from a producer thread and writes them to a file on a worker thread that
 * lives for one recording. Write puts a block into the ring and signals; the worker wakes, drains
 * the ring into the writer and raises the size event. While no recording runs, Write feeds the
 * pre-roll instead, and Start hands that over to the new worker. Stop clears the running flag and
 * signals, upon which the worker drains once more and closes the file. Start uses the pre-roll
 * fields without a lock, so it must not overlap with Write.
 */
#include "Veltrix.Recording/Recording.h"

#include <algorithm>
#include <cmath>

Recording::Recording()
    : Recording([](const std::string& fileName, uint16_t channels, uint32_t sampleRate) {
          return std::make_unique<RiffWave>(fileName, channels, sampleRate);
      }) {}

Recording::Recording(WriterFactory factory) : factory_(std::move(factory)) {}

Recording::~Recording() {
    Stop();
    // Stop returns early when an abort handler has already stopped the recording, yet that worker
    // is still unjoined, and destroying a joinable std::thread ends the program.
    JoinWorker();
}

void Recording::JoinWorker() {
    if (workerThread_.joinable()) {
        workerThread_.join();
    }
}

std::string Recording::FileName() const {
    // The worker replaces the name once the file is open, so readers get a copy made under the
    // lock.
    std::lock_guard lock(fileNameMutex_);
    return fileName_;
}

uint64_t Recording::DurationSeconds() const {
    if (channels_ == 0 || sampleRate_ == 0) {
        return 0;
    }
    // The counter holds single values, not bytes or frames: 960000 values / 2 channels / 48000 Hz
    // = 10 seconds.
    return outputSize_.load(std::memory_order_relaxed) / channels_ / sampleRate_;
}

void Recording::Start(const std::string& fileName, uint16_t channels, uint32_t sampleRate,
                      bool calculatePeakValues) {
    if (IsRecording()) {
        return;
    }
    // A worker that ended on an abort may still be draining or closing its file.
    JoinWorker();
    // With the old worker joined, nobody else reads the ring; starting the thread below makes
    // these stores visible to the new one.
    headPosition_.store(0, std::memory_order_relaxed);
    tailPosition_.store(0, std::memory_order_relaxed);
    outputSize_.store(0, std::memory_order_relaxed);
    overflows_.store(0, std::memory_order_relaxed);
    leftPeak_.store(-100.0f, std::memory_order_relaxed);
    rightPeak_.store(-100.0f, std::memory_order_relaxed);
    {
        std::lock_guard lock(fileNameMutex_);
        fileName_ = fileName;
    }
    channels_ = channels;
    sampleRate_ = sampleRate;
    calculatePeakValues_ = calculatePeakValues;
    {
        std::lock_guard lock(eventMutex_);
        eventSet_ = false;
    }
    auto preroll = prerollEnabled_ ? TakePreroll() : std::vector<std::vector<float>>{};
    // Set before the thread starts, since the worker leaves its loop as soon as it finds the flag
    // down after a drain.
    running_.store(true, std::memory_order_release);
    workerThread_ = std::thread([this, preroll = std::move(preroll)]() mutable {
        workerId_.store(std::this_thread::get_id());
        WorkerThreadLoop(std::move(preroll));
    });
}

void Recording::Stop() {
    if (!IsRecording()) {
        return;
    }
    // The flag goes down before the signal, so the worker woken by it sees the end. Setting
    // eventSet_ under the mutex keeps the wake-up from falling between the worker's check and its
    // wait.
    running_.store(false, std::memory_order_release);
    {
        std::lock_guard lock(eventMutex_);
        eventSet_ = true;
    }
    eventCondition_.notify_one();
    // On the worker (an abort handler) only the request is made: it finishes on its own and the
    // next Start or the destructor joins it.
    if (workerId_.load() != std::this_thread::get_id()) {
        JoinWorker();
    }
}

void Recording::Write(std::span<const float> values) {
    if (IsRecording()) {
        const uint32_t head = headPosition_.load(std::memory_order_relaxed);
        const uint32_t next = (head + 1) % QueueSize;
        // One slot stays free so that head equal to tail can only mean empty: 16 slots hold 15
        // blocks. With the tail at 0 and the head at 15, next is 0 and the block is dropped.
        if (next == tailPosition_.load(std::memory_order_acquire)) {
            overflows_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        auto& slot = data_[head];
        // Blocks of a steady size reuse the slot's storage, which spares the producer an
        // allocation per block.
        if (slot.size() != values.size()) {
            slot.assign(values.begin(), values.end());
        } else {
            std::copy(values.begin(), values.end(), slot.begin());
        }
        // The release pairs with the acquire in the worker's drain: whoever sees the new head also
        // sees the samples copied above.
        headPosition_.store(next, std::memory_order_release);
        {
            std::lock_guard lock(eventMutex_);
            eventSet_ = true;
        }
        eventCondition_.notify_one();
    } else if (prerollEnabled_) {
        WritePreroll(values);
    }
}

void Recording::SetPrerollEnabled(bool value) {
    // Setting the same value again keeps the audio collected so far; a real change in either
    // direction empties it.
    if (value != prerollEnabled_) {
        ResetPreroll();
        prerollEnabled_ = value;
    }
}

void Recording::ResetPreroll() {
    prerollHeadPosition_ = 0;
    prerollHeadOffset_ = 0;
    prerollTailPosition_ = 0;
    prerollFillCount_ = 0;
}

void Recording::WritePreroll(std::span<const float> values) {
    while (!values.empty()) {
        auto& slot = prerollData_[prerollHeadPosition_];
        // Slots get their memory on first use, and again after TakePreroll has moved it away.
        if (slot.size() != PrerollSlotValues) {
            slot.assign(PrerollSlotValues, 0.0f);
        }
        // A block may span slots: at offset 47000, a block of 2048 values puts 1000 here and 1048
        // into the next slot.
        const size_t n = std::min(PrerollSlotValues - prerollHeadOffset_, values.size());
        std::copy_n(values.begin(), n, slot.begin() + static_cast<std::ptrdiff_t>(prerollHeadOffset_));
        prerollHeadOffset_ += n;
        values = values.subspan(n);
        if (prerollHeadOffset_ == PrerollSlotValues) {
            prerollHeadPosition_ = (prerollHeadPosition_ + 1) % PrerollQueueSize;
            // The head has caught up with the oldest slot. Moving the tail on gives up that half
            // second and keeps head equal to tail meaning that no full slot is held.
            if (prerollHeadPosition_ == prerollTailPosition_) {
                prerollTailPosition_ = (prerollTailPosition_ + 1) % PrerollQueueSize;
            }
            prerollHeadOffset_ = 0;
            // The event marks growth only; once the count reaches 20, the ring turns over
            // silently.
            if (prerollFillCount_ < static_cast<int32_t>(PrerollQueueSize)) {
                ++prerollFillCount_;
                prerollFillLevelChanged_.Raise();
            }
        }
    }
}

std::vector<std::vector<float>> Recording::TakePreroll() {
    // The slots move to the worker whole, oldest first, the partly filled one last; the pre-roll
    // is empty after, so a second recording gets none of the first one's audio.
    std::vector<std::vector<float>> blocks;
    while (prerollTailPosition_ != prerollHeadPosition_) {
        blocks.push_back(std::move(prerollData_[prerollTailPosition_]));
        // A moved-from vector has no specified size; clearing it makes WritePreroll allocate the
        // slot anew.
        prerollData_[prerollTailPosition_].clear();
        prerollTailPosition_ = (prerollTailPosition_ + 1) % PrerollQueueSize;
    }
    if (prerollHeadOffset_ != 0) {
        auto& head = prerollData_[prerollHeadPosition_];
        // Only the filled part is copied, as the rest of the slot holds zeros or older audio.
        blocks.emplace_back(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(prerollHeadOffset_));
    }
    ResetPreroll();
    return blocks;
}

void Recording::CalculatePeakValues(std::span<const float> block) {
    float left = 0.0f;
    float right = 0.0f;
    for (size_t i = 0; i + 1 < block.size(); i += 2) {
        left = std::max(left, std::fabs(block[i]));
        right = std::max(right, std::fabs(block[i + 1]));
    }
    leftPeak_.store(left, std::memory_order_relaxed);
    rightPeak_.store(right, std::memory_order_relaxed);
}

void Recording::WorkerThreadLoop(std::vector<std::vector<float>> preroll) {
    auto writer = factory_(FileName(), channels_, sampleRate_);
    if (!writer || !writer->Open()) {
        // running_ stays set here, so until Stop is called Write goes on filling the ring and then
        // counts each further block as an overflow.
        recordingAborted_.Raise(writer ? writer->Error() : std::string("no writer"));
        return;
    }
    {
        std::lock_guard lock(fileNameMutex_);
        fileName_ = writer->FileName();
    }
    std::string failure;
    const bool hadPreroll = !preroll.empty();
    for (const auto& block : preroll) {
        if (!writer->Write(block)) {
            failure = writer->Error();
            break;
        }
        outputSize_.fetch_add(block.size(), std::memory_order_relaxed);
    }
    // Frees the pre-roll's samples now instead of holding them for the whole recording.
    preroll.clear();
    if (hadPreroll) {
        outputSizeChanged_.Raise();
    }
    // Every wake-up takes all blocks that are in: signals given while the worker was busy fold
    // into one, so taking one block per wake-up would fall behind.
    const auto drain = [&](bool measure) {
        uint32_t tail = tailPosition_.load(std::memory_order_relaxed);
        bool wrote = false;
        while (failure.empty() && tail != headPosition_.load(std::memory_order_acquire)) {
            const auto& block = data_[tail];
            if (measure && calculatePeakValues_) {
                CalculatePeakValues(block);
            }
            if (!writer->Write(block)) {
                failure = writer->Error();
                break;
            }
            outputSize_.fetch_add(block.size(), std::memory_order_relaxed);
            tail = (tail + 1) % QueueSize;
            // Given back only after the write: from this store on, the producer may overwrite the
            // slot.
            tailPosition_.store(tail, std::memory_order_release);
            wrote = true;
        }
        return wrote;
    };
    while (failure.empty()) {
        {
            std::unique_lock lock(eventMutex_);
            eventCondition_.wait(lock, [&] { return eventSet_; });
            eventSet_ = false;
        }
        if (drain(true)) {
            outputSizeChanged_.Raise();
        }
        if (!IsRecording()) {
            break;
        }
    }
    // Catches blocks queued between the last drain and the flag going down. Peaks are no longer
    // measured for them.
    if (failure.empty() && drain(false)) {
        outputSizeChanged_.Raise();
    }
    // The file is closed after a failed write too; a close error is reported only when no earlier
    // one explains the abort.
    if (!writer->Close() && failure.empty()) {
        failure = writer->Error();
    }
    if (!failure.empty()) {
        // Raised last, with the file already closed. A handler may call Stop from here, which then
        // does not join its own thread.
        recordingAborted_.Raise(failure);
    }
}
