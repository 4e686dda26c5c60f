#pragma once

#include <cstdint>

#include "SpectrumTypes.h"

// What the spectrum's input asks of its host, and what it asks of the control itself (a redraw,
// a pointer shape). The control never changes its own bound values on input.
class SpectrumRequests {
public:
    virtual ~SpectrumRequests() = default;

    virtual void FrequencyChanged(int64_t frequency) = 0;
    virtual void BandwidthChanged(int32_t bandwidth) = 0;
    virtual void CenterFrequencyChanged(int64_t frequency) = 0;
    virtual void DisplayOffsetChanged(int64_t offset) = 0;
    virtual void AxisDragChanged(bool increase, bool top) = 0;
    virtual void FilterLowerFrequencyChanged(int64_t frequency) = 0;
    virtual void FilterUpperFrequencyChanged(int64_t frequency) = 0;
    virtual void HotKeyPressed(int32_t key) = 0;
    virtual void InsertNotch(int64_t offset) = 0;
    virtual void NotchOffsetChanged(uint32_t id, int64_t offset) = 0;
    virtual void RemoveNotch(uint32_t id) = 0;
    virtual void NotchBandwidthChanged(uint32_t id, uint32_t width) = 0;
    virtual void SelectedNotchChanged(uint32_t id) = 0;

    virtual void Redraw() = 0;
    virtual void CursorChanged(SpectrumCursor cursor) = 0;
};
