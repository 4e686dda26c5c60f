/*
 * Keeps a set of notch filters that control threads edit while a worker runs them over blocks.
 * Setters only store values and raise the rebuild flag; the next Process call reconfigures the
 * filters before filtering. One mutex covers both sides, so an edit waits while a block is being
 * filtered and the filters never change halfway through it.
 */
#include "dsp/CoreRadioNotchFilterBank.h"

CoreRadioNotchFilterBank::~CoreRadioNotchFilterBank() {
    FreeNotches();
}

uint32_t CoreRadioNotchFilterBank::ClampBandwidth(uint32_t bandwidth) {
    return bandwidth < CoreRadioNotchFilter::kMinBandwidth ? CoreRadioNotchFilter::kMinBandwidth : bandwidth;
}

bool CoreRadioNotchFilterBank::AddNotch(receivernotch_t& id, uint32_t bandwidth, int32_t offset) {
    // Lock order is notchMutex_ first, then idMutex_; code that needs both must keep it to avoid a
    // deadlock.
    std::lock_guard<std::mutex> notchLock(notchMutex_);
    receivernotch_t newId = 0;
    {
        std::lock_guard<std::mutex> idLock(idMutex_);
        for (receivernotch_t candidate = 1; candidate <= kMaxNotchId; ++candidate) {
            if (ids_.count(candidate) == 0) {
                newId = candidate;
                break;
            }
        }
        if (newId == 0) {
            return false;
        }
        // RemoveNotch and FreeNotches leave ids_ alone, so adding, removing and adding again
        // yields ids 1 and 2.
        ids_.insert(newId);
    }
    bandwidth = ClampBandwidth(bandwidth);
    auto notch = std::make_unique<CoreRadioNotchFilter>();
    // Before SetSampleRate is first called the rate is 0; the change of rate later raises the
    // flag, and the notch is rebuilt from its stored Entry.
    notch->Configure(sampleRate_, bandwidth, offset);
    notches_[newId] = Entry{bandwidth, offset, std::move(notch)};
    id = newId;
    return true;
}

bool CoreRadioNotchFilterBank::RemoveNotch(receivernotch_t id) {
    std::lock_guard<std::mutex> lock(notchMutex_);
    return notches_.erase(id) > 0;
}

bool CoreRadioNotchFilterBank::SetNotchBandwidth(receivernotch_t id, uint32_t bandwidth) {
    std::lock_guard<std::mutex> lock(notchMutex_);
    auto it = notches_.find(id);
    if (it == notches_.end()) {
        return false;
    }
    it->second.bandwidth = ClampBandwidth(bandwidth);
    // Raised while the mutex is held, so Process finds the new value and the flag together.
    RequestRebuild();
    return true;
}

bool CoreRadioNotchFilterBank::SetNotchOffset(receivernotch_t id, int32_t offset) {
    std::lock_guard<std::mutex> lock(notchMutex_);
    auto it = notches_.find(id);
    if (it == notches_.end()) {
        return false;
    }
    it->second.offset = offset;
    RequestRebuild();
    return true;
}

void CoreRadioNotchFilterBank::SetSampleRate(double sampleRate) {
    std::lock_guard<std::mutex> lock(notchMutex_);
    // Setting the same rate again must not raise the flag, since a rebuild clears the filter
    // states and restarts the oscillators.
    if (sampleRate_ != sampleRate) {
        sampleRate_ = sampleRate;
        RequestRebuild();
    }
}

void CoreRadioNotchFilterBank::FreeNotches() {
    std::lock_guard<std::mutex> lock(notchMutex_);
    notches_.clear();
}

void CoreRadioNotchFilterBank::ConfigureNotches() {
    for (auto& [id, entry] : notches_) {
        entry.notch->Configure(sampleRate_, entry.bandwidth, entry.offset);
    }
}

void CoreRadioNotchFilterBank::ProcessNotches(complex_t* data, uint32_t count) {
    for (auto& [id, entry] : notches_) {
        entry.notch->Process(data, count);
    }
}

void CoreRadioNotchFilterBank::Rebuild() {
    std::lock_guard<std::mutex> lock(notchMutex_);
    // Cleared before the work, not after: RequestRebuild takes no lock, and a request arriving
    // during ConfigureNotches then stays raised for the next block instead of being lost.
    rebuild_.store(false, std::memory_order_release);
    ConfigureNotches();
}

void CoreRadioNotchFilterBank::Process(complex_t* data, uint32_t count) {
    std::lock_guard<std::mutex> lock(notchMutex_);
    // The exchange reads and clears the flag in one step, so a request cannot slip in between and
    // be wiped unseen.
    if (rebuild_.exchange(false, std::memory_order_acq_rel)) {
        ConfigureNotches();
    }
    ProcessNotches(data, count);
}

size_t CoreRadioNotchFilterBank::GetNotchCount() const {
    std::lock_guard<std::mutex> lock(notchMutex_);
    return notches_.size();
}

bool CoreRadioNotchFilterBank::GetNotch(receivernotch_t id, uint32_t& bandwidth, int32_t& offset) const {
    std::lock_guard<std::mutex> lock(notchMutex_);
    auto it = notches_.find(id);
    if (it == notches_.end()) {
        return false;
    }
    bandwidth = it->second.bandwidth;
    offset = it->second.offset;
    return true;
}
