#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

// The spectrum's row of display bins (one float 0..255 per pixel column) and its peak-hold row.
// Rows arrive on the engine's display thread and are averaged in; the drawing reads both rows
// and resizes them to the control's width. One lock guards both rows.
class SpectrumBins {
public:
    // percent 0 switches averaging off; higher percentages weight the history more. Beyond 100 the
    // average would run away from the 0..255 scale, so 100 is the most.
    void SetAveragingConstant(uint32_t percent);
    float AveragingConstant() const;

    void SetPeakHoldEnabled(bool enabled) { _peakHoldEnabled.store(enabled, std::memory_order_relaxed); }

    // One row from the engine; callable from any thread.
    void Push(std::span<const uint8_t> row);

    // Resamples both rows to the new width (nearest column); returns whether anything changed.
    bool Resize(size_t newWidth);

    // Calls reader(bins, peakHold) under the lock; false without rows (before the first frame).
    template <typename Reader>
    bool Read(Reader&& reader) const {
        std::lock_guard lock(_lock);
        if (!_present) {
            return false;
        }
        reader(std::span<const float>(_bins), std::span<const float>(_peakHoldBins));
        return true;
    }

    // For a consumer that draws each new row once (the waterfall): calls take(bins) under the lock
    // when a row arrived since the last row taken; take returns whether it used the row, and an
    // unused row stays pending until a later one replaces it.
    template <typename Take>
    bool TakePending(Take&& take) {
        std::lock_guard lock(_lock);
        if (!_present || !_pending) {
            return false;
        }
        if (!take(std::span<const float>(_bins))) {
            return false;
        }
        _pending = false;
        return true;
    }

private:
    mutable std::mutex _lock;
    std::vector<float> _bins;
    std::vector<float> _peakHoldBins;
    bool _present = false;
    bool _resetPointAverage = false;
    bool _pending = false;
    float _averaging = 0.45f;
    std::atomic<bool> _peakHoldEnabled{false};
};
