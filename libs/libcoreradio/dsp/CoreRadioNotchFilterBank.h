#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "dsp/CoreRadioNotchFilter.h"
#include "interfaces/CoreRadioTypes.h"
#include "threading/CoreRadioComplex.h"

// The notches of one receiver, each given by an offset from the tuned frequency and a width.
// Control threads add, remove and change notches; the receiver's worker thread runs them over
// each channel block, in ascending id order, each on the output of the previous one.
//
// Ids start at 1, are handed out lowest-free-first up to kMaxNotchId and never twice during the
// object's life (a removed id stays taken). Changes of bandwidth, offset or channel rate raise
// the rebuild flag; the worker rebuilds every notch (states cleared, oscillator phases
// restarted) before its next block. A bandwidth below CoreRadioNotchFilter::kMinBandwidth is
// widened to it when it is stored.
class CoreRadioNotchFilterBank {
public:
    static constexpr receivernotch_t kMaxNotchId = 65534;

    CoreRadioNotchFilterBank() = default;
    ~CoreRadioNotchFilterBank();

    CoreRadioNotchFilterBank(const CoreRadioNotchFilterBank&) = delete;
    CoreRadioNotchFilterBank& operator=(const CoreRadioNotchFilterBank&) = delete;

    // Adds a notch built for the current channel rate and writes its id. Returns false, leaving
    // id as it was, when no id is free.
    bool AddNotch(receivernotch_t& id, uint32_t bandwidth, int32_t offset);
    // Removes the notch; unknown ids are ignored (false).
    bool RemoveNotch(receivernotch_t id);
    // Store the value and raise the rebuild flag; unknown ids are ignored (false).
    bool SetNotchBandwidth(receivernotch_t id, uint32_t bandwidth);
    bool SetNotchOffset(receivernotch_t id, int32_t offset);
    // The channel rate the notches run at; raises the rebuild flag when it changes.
    void SetSampleRate(double sampleRate);
    void RequestRebuild() { rebuild_.store(true, std::memory_order_release); }
    // Frees every notch (ids stay taken).
    void FreeNotches();

    // Worker thread: under the notch mutex, rebuilds all notches if the flag is raised (and
    // clears it), then runs every notch over the block in place.
    void Process(complex_t* data, uint32_t count);
    // Rebuilds all notches now (under the notch mutex) and clears the flag.
    void Rebuild();

    size_t GetNotchCount() const;
    bool IsRebuildPending() const { return rebuild_.load(std::memory_order_acquire); }
    // Bandwidth and offset as stored for an id; false for unknown ids.
    bool GetNotch(receivernotch_t id, uint32_t& bandwidth, int32_t& offset) const;

private:
    struct Entry {
        uint32_t bandwidth;
        int32_t offset;
        std::unique_ptr<CoreRadioNotchFilter> notch;
    };

    static uint32_t ClampBandwidth(uint32_t bandwidth);
    // Rebuilds every notch from its stored bandwidth and offset for the current channel rate
    // (sections anew, oscillator restarted). The caller holds the notch mutex.
    void ConfigureNotches();
    // Runs every notch over the block in place, in ascending id order. The caller holds the
    // notch mutex.
    void ProcessNotches(complex_t* data, uint32_t count);

    mutable std::mutex notchMutex_;  // guards notches_ and sampleRate_
    std::mutex idMutex_;             // guards ids_
    std::map<receivernotch_t, Entry> notches_;
    std::set<receivernotch_t> ids_;
    double sampleRate_ = 0.0;
    std::atomic<bool> rebuild_{false};
};
