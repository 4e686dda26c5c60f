#pragma once

#include <cstdint>
#include <map>

// Filter shape of the spectrum and waterfall controls.
enum class SpectrumFilter : int32_t { USB = 0, LSB = 1, DSB = 2, INDEPENDENT = 3 };

enum class SpectrumStatsPosition : int32_t { Top = 0, Bottom = 1 };

// The pointer gesture in progress. SelectNotch and TouchButtons are never entered by the spectrum.
enum class SpectrumAction {
    None,
    DragFrequency,
    DragBandwidth,
    DragCenter,
    DragAxis,
    ClickFrequency,
    InsertNotch,
    SelectNotch,
    DragNotch,
    RemoveNotch,
    DragIndependentEdgeLower,
    DrawIndependentEdgeUpper,
    TouchButtons,
};

// Pointer shapes as the control codes them.
enum class SpectrumCursor : int32_t { Arrow = 0, HorizontalResize = 5, Move = 7, Hand = 9 };

// One active notch: its offset from the front end's centre frequency and its width.
struct SpectrumNotch {
    int64_t offset = 0;
    uint32_t width = 0;
    bool operator==(const SpectrumNotch&) const = default;
};

// Notches by id (0 means no notch), enumerated in id order.
using SpectrumNotchMap = std::map<uint32_t, SpectrumNotch>;

// One detected peak: pixel column, bin value 0..255 and the frames it has been found again in.
struct SpectrumPeak {
    int32_t bin = 0;
    float power = 0;
    int32_t count = 0;
};

// The filter's pixel coordinates: left and right edges, width and the tuned-frequency line.
struct SpectrumFilterCoordinates {
    int32_t left = 0;
    int32_t right = 0;
    int32_t width = 0;
    int32_t frequencyLine = 0;
};
