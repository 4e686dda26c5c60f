#pragma once

#include <cstdint>

#include "SpectrumTypes.h"

// What the spectrum shows and where: span, centre, tuned frequency, zoom, level range, filter and
// the input settings, with the conversions between frequency and x and between level and y that
// the drawing and the pointer input share. Plain data and arithmetic, so it is tested without a
// window.
//
// Conversions run in 32-bit float where the display always has (the figures users see were
// tuned against that precision) and truncate toward zero through one saturating conversion.
class SpectrumView {
public:
    static constexpr int32_t BottomMargin = 38;
    static constexpr int32_t MaximumZoom = 15;
    // The visible window keeps this far inside the band when the view re-centres.
    static constexpr int64_t EdgeMargin = 10;

    // Geometry of the control (device-independent pixels).
    double width = 0;
    double height = 0;

    uint64_t span = 2000000;
    int64_t centerFrequency = 0;
    int64_t activeCenter = 0;
    int64_t frequency = 0;
    int32_t zoom = 0;
    float scaleFactor = 1.0f;

    float topLevel = -24;
    float bottomLevel = -136;

    SpectrumFilter filterType = SpectrumFilter::DSB;
    int32_t filterBandwidth = 10000;
    int32_t filterBandwidthMin = 10;
    int64_t cursorLowerFrequency = 0;
    int64_t cursorUpperFrequency = 0;

    double frequencyStep = 100.0;
    bool stepEnabled = true;
    bool snapToStepEnabled = false;
    bool showMainFilter = true;
    bool notchEditEnabled = false;
    SpectrumNotchMap notches;
    uint32_t selectedNotch = 0;

    // Bottom of the plot area; the frequency-axis strip lies below it.
    double PlotBottom() const { return height - BottomMargin; }
    // Levels map to y only while the level range and the plot area are both positive; otherwise
    // nothing level-related is drawn (and nothing divides by the empty range).
    bool HasLevelScale() const;

    float GetPlotPixelWidth() const { return static_cast<float>(width); }
    float GetPlotPixelHeight() const { return static_cast<float>(height); }
    float GetPlotScaleFactor() const;
    float GetPlotXIncrement() const;
    uint64_t GetPlotFrequencySpanScaled() const;
    double GetPlotXFromFrequency(int64_t frequencyHz) const;
    int64_t GetPlotFrequencyFromX(int32_t x) const;
    int32_t GetPlotYFromDb(float level) const;
    float GetPlotDbFromY(int32_t y) const;
    int64_t GetActiveCenterFrequency() const { return activeCenter; }
    int64_t GetLowestFrequency() const;
    int64_t GetHighestFrequency() const;
    int64_t GetLowerClamp(int64_t middle) const;
    int64_t GetUpperClamp(int64_t middle) const;
    int64_t GetPlotAdjustedFrequency() const;
    SpectrumFilterCoordinates GetMainFilterCoordinates() const;

    // The offset of the shown middle from the front end's centre.
    int64_t ViewOffset() const { return activeCenter - centerFrequency; }

    // Returns whether the level changed (the view then re-centred on the passband).
    bool SetZoom(double level);
    // Returns whether the view re-centred because the frequency left the visible window.
    bool SetFrequency(int64_t frequencyHz);
    // The shown middle keeps its offset from the centre.
    void SetCenterFrequency(int64_t frequencyHz);
    // Shows the window at that offset from the centre, as another display of the same receiver
    // shows it; returns whether it moved.
    bool SetViewOffset(int64_t offset);
    void SetSpan(double spanHz);

    // Snaps to the tuning step when stepping and snapping are both on (halves to even).
    int64_t SnapToStep(int64_t frequencyHz) const;
};
