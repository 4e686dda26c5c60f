#include "SpectrumBins.h"

#include <algorithm>
#include <cmath>

#include "Veltrix.Shared/SaturatingCast.h"

namespace {

// Decay of the peak-hold row per frame where the live value stays below it.
constexpr float PeakHoldDecay = 0.991f;

}  // namespace

void SpectrumBins::SetAveragingConstant(uint32_t percent) {
    const float a = 1.0f - static_cast<float>(std::min<uint32_t>(percent, 100)) / 100.0f;
    std::lock_guard lock(_lock);
    _averaging = a;
}

float SpectrumBins::AveragingConstant() const {
    std::lock_guard lock(_lock);
    return _averaging;
}

void SpectrumBins::Push(std::span<const uint8_t> row) {
    const size_t n = row.size();
    std::lock_guard lock(_lock);
    if (!_present || _bins.size() != n) {
        _bins.assign(n, 0.0f);
        _peakHoldBins.assign(n, 0.0f);
        _present = true;
        _resetPointAverage = true;
    }
    const float a = _averaging;
    if (a < 1.0f && !_resetPointAverage) {
        const float history = 1.0f - a;
        // nearbyint under the default rounding mode takes halves to even.
        for (size_t i = 0; i < n; ++i) {
            _bins[i] = std::nearbyint(_bins[i] * history + static_cast<float>(row[i]) * a);
        }
        if (_peakHoldEnabled.load(std::memory_order_relaxed)) {
            for (size_t i = 0; i < n; ++i) {
                const auto v = static_cast<float>(row[i]);
                _peakHoldBins[i] = v > _peakHoldBins[i] ? v : _peakHoldBins[i] * PeakHoldDecay;
            }
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            _bins[i] = _peakHoldBins[i] = static_cast<float>(row[i]);
        }
        _resetPointAverage = false;
    }
    // The oldest pending row gives way when the ring is full.
    if (_pendingCount == _pendingRows.size()) {
        _pendingFirst = (_pendingFirst + 1) % _pendingRows.size();
        --_pendingCount;
        ++_rowsPassedOver;
    }
    _pendingRows[(_pendingFirst + _pendingCount) % _pendingRows.size()].assign(_bins.begin(), _bins.end());
    ++_pendingCount;
}

void SpectrumBins::KeepPendingRows(size_t rows) {
    std::lock_guard lock(_lock);
    rows = std::max<size_t>(rows, 1);
    if (rows == _pendingRows.size()) {
        return;
    }
    // Pending rows keep their order in the new ring; the oldest give way when it is smaller.
    std::vector<std::vector<float>> ring(rows);
    const size_t kept = std::min(_pendingCount, rows);
    _rowsPassedOver += _pendingCount - kept;
    for (size_t k = 0; k < kept; ++k) {
        ring[k] = std::move(_pendingRows[(_pendingFirst + _pendingCount - kept + k) % _pendingRows.size()]);
    }
    _pendingRows = std::move(ring);
    _pendingFirst = 0;
    _pendingCount = kept;
}

bool SpectrumBins::Resize(size_t newWidth) {
    std::lock_guard lock(_lock);
    if (!_present || _bins.size() == newWidth) {
        return false;
    }
    const size_t m = _bins.size();
    std::vector<float> bins(newWidth, 0.0f);
    std::vector<float> peakHold(newWidth, 0.0f);
    if (m > 0) {
        const float ratio = static_cast<float>(m) / static_cast<float>(newWidth);
        for (size_t i = 0; i < newWidth; ++i) {
            const auto src = std::clamp<int64_t>(
                TruncateSaturating<int64_t>(static_cast<double>(ratio * static_cast<float>(i)) + 0.5), 0,
                static_cast<int64_t>(m) - 1);
            bins[i] = peakHold[i] = _bins[static_cast<size_t>(src)];
        }
    }
    _bins = std::move(bins);
    _peakHoldBins = std::move(peakHold);
    // Rows still pending were made for the old width: the resampled row stands for them.
    if (_pendingCount > 0) {
        _rowsPassedOver += _pendingCount - 1;
        _pendingFirst = 0;
        _pendingCount = 1;
        _pendingRows[0].assign(_bins.begin(), _bins.end());
    }
    return true;
}
