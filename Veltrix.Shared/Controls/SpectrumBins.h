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

    // For a consumer that draws each row once (the waterfall): up to `rows` of the rows that came
    // since the last take are kept, in order, each as averaged when it came (1, the default,
    // keeps only the newest).
    void KeepPendingRows(size_t rows);
    // Pending rows that were never taken: given way in a full ring, made for a width since changed,
    // or passed over by a take.
    uint64_t RowsPassedOver() const {
        std::lock_guard lock(_lock);
        return _rowsPassedOver;
    }

    // Calls take(bins) under the lock for each pending row, oldest first; take returns whether it
    // used the row. A row it cannot use is passed over when a newer one waits, else it stays
    // pending until a later row replaces it. Returns the number of rows used.
    template <typename Take>
    size_t TakePending(Take&& take) {
        std::lock_guard lock(_lock);
        size_t used = 0;
        while (_pendingCount > 0) {
            std::vector<float>& row = _pendingRows[_pendingFirst];
            if (take(std::span<const float>(row))) {
                ++used;
            } else if (_pendingCount == 1) {
                break;
            } else {
                ++_rowsPassedOver;
            }
            _pendingFirst = (_pendingFirst + 1) % _pendingRows.size();
            --_pendingCount;
        }
        return used;
    }

private:
    mutable std::mutex _lock;
    std::vector<float> _bins;
    std::vector<float> _peakHoldBins;
    bool _present = false;
    bool _resetPointAverage = false;
    // Ring of pending rows (their buffers are reused): _pendingCount rows from _pendingFirst on.
    std::vector<std::vector<float>> _pendingRows = std::vector<std::vector<float>>(1);
    size_t _pendingFirst = 0;
    size_t _pendingCount = 0;
    uint64_t _rowsPassedOver = 0;
    float _averaging = 0.45f;
    std::atomic<bool> _peakHoldEnabled{false};
};
