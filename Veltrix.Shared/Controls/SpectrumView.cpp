/*
 * Maps frequency to x and level to y for one window onto the band, and moves that window when
 * tuning or zoom calls for it. The width, the span and scaleFactor set how much each pixel covers,
 * and activeCenter is the frequency at mid-width. SetZoom and SetFrequency store their new values
 * first and then re-centre through GetPlotAdjustedFrequency, which aims at the passband and clamps
 * to the band. Empty sizes and ranges yield 0 or the top level instead of a division by zero.
 */
#include "SpectrumView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Veltrix.Shared/SaturatingCast.h"

bool SpectrumView::HasLevelScale() const {
    return topLevel - bottomLevel > 0 && PlotBottom() > 0;
}

// Hz per pixel: a span of 2000000 at scale 1 over 1000 pixels gives 2000. GetPlotXIncrement is the
// inverse, 0.0005 pixels per Hz.
float SpectrumView::GetPlotScaleFactor() const {
    const float w = static_cast<float>(width);
    if (!(w > 0) || !(scaleFactor > 0)) {
        return 0;
    }
    return static_cast<float>(span) / scaleFactor / w;
}

float SpectrumView::GetPlotXIncrement() const {
    if (span == 0) {
        return 0;
    }
    return scaleFactor * static_cast<float>(width) / static_cast<float>(span);
}

uint64_t SpectrumView::GetPlotFrequencySpanScaled() const {
    if (!(scaleFactor > 0)) {
        return 0;
    }
    return TruncateSaturating<uint64_t>(static_cast<double>(static_cast<float>(span) / scaleFactor));
}

double SpectrumView::GetPlotXFromFrequency(int64_t frequencyHz) const {
    const float offset = static_cast<float>(frequencyHz - activeCenter);
    return static_cast<double>(GetPlotXIncrement() * offset) +
           static_cast<double>(static_cast<float>(width)) * 0.5;
}

int64_t SpectrumView::GetPlotFrequencyFromX(int32_t x) const {
    const float half = static_cast<float>(width) * 0.5f;
    return TruncateSaturating<int64_t>(GetPlotScaleFactor() * (static_cast<float>(x) - half) +
                                       static_cast<float>(activeCenter));
}

int32_t SpectrumView::GetPlotYFromDb(float level) const {
    if (!HasLevelScale()) {
        return 0;
    }
    // Adding 0.5 before the cut rounds to the nearest pixel. With levels -24 to -136 and a plot
    // bottom of 560, a level of -80 gives 280.5 and so y 280.
    return TruncateSaturating<int32_t>(static_cast<double>(level - topLevel) * PlotBottom() /
                                           static_cast<double>(bottomLevel - topLevel) +
                                       0.5);
}

float SpectrumView::GetPlotDbFromY(int32_t y) const {
    if (!HasLevelScale()) {
        return topLevel;
    }
    return static_cast<float>(static_cast<double>(bottomLevel - topLevel) / PlotBottom() * y + topLevel);
}

int64_t SpectrumView::GetLowestFrequency() const {
    const double visible = scaleFactor > 0 ? static_cast<double>(static_cast<float>(span) / scaleFactor) : 0;
    return TruncateSaturating<int64_t>(static_cast<double>(activeCenter) - visible * 0.5);
}

int64_t SpectrumView::GetHighestFrequency() const {
    const double visible = scaleFactor > 0 ? static_cast<double>(static_cast<float>(span) / scaleFactor) : 0;
    return TruncateSaturating<int64_t>(static_cast<double>(activeCenter) + visible * 0.5);
}

// Positive when the window's lower edge would fall below the band. For a band from -1000000, a
// half window of 500000 and a middle of -700000, the result is 200000.
int64_t SpectrumView::GetLowerClamp(int64_t middle) const {
    const float halfVisible = scaleFactor > 0 ? static_cast<float>(span) / scaleFactor * 0.5f : 0;
    const int64_t bandLow = centerFrequency - static_cast<int64_t>(span / 2);
    return bandLow - TruncateSaturating<int64_t>(static_cast<float>(middle) - halfVisible);
}

int64_t SpectrumView::GetUpperClamp(int64_t middle) const {
    const float halfVisible = scaleFactor > 0 ? static_cast<float>(span) / scaleFactor * 0.5f : 0;
    const int64_t bandHigh = static_cast<int64_t>(span / 2) + centerFrequency;
    return TruncateSaturating<int64_t>(halfVisible + static_cast<float>(middle)) - bandHigh;
}

int64_t SpectrumView::GetPlotAdjustedFrequency() const {
    int64_t middle = frequency;
    if (filterType == SpectrumFilter::USB) {
        middle += filterBandwidth / 2;
    } else if (filterType == SpectrumFilter::LSB) {
        middle -= filterBandwidth / 2;
    }
    // Lower edge first, then the upper one, which therefore wins when the window cannot fit both.
    if (const int64_t below = GetLowerClamp(middle); below > 0) {
        // In that example the middle becomes -499990, which puts the window's edge 10 inside the
        // band.
        middle = middle + below + EdgeMargin;
    }
    if (const int64_t above = GetUpperClamp(middle); above > 0) {
        middle = middle - above - EdgeMargin;
    }
    return middle;
}

SpectrumFilterCoordinates SpectrumView::GetMainFilterCoordinates() const {
    const float perHz = GetPlotXIncrement();
    const float fx = perHz * static_cast<float>(frequency - activeCenter) + static_cast<float>(width) * 0.5f;
    const int32_t w = TruncateSaturating<int32_t>(
        perHz * static_cast<float>(std::max(filterBandwidth, filterBandwidthMin)));
    SpectrumFilterCoordinates c;
    c.frequencyLine = TruncateSaturating<int32_t>(fx);
    switch (filterType) {
        case SpectrumFilter::USB:
            c.left = TruncateSaturating<int32_t>(fx);
            c.width = w;
            // The right edge is built from the truncated left one, so right minus left equals the
            // width exactly; converting both edges separately could differ by a pixel.
            c.right = c.left + w;
            break;
        case SpectrumFilter::LSB:
            c.left = TruncateSaturating<int32_t>(fx - static_cast<float>(w));
            c.width = w;
            c.right = c.left + w;
            break;
        case SpectrumFilter::DSB:
            c.left = TruncateSaturating<int32_t>(fx - static_cast<float>(w / 2));
            c.width = w;
            c.right = c.left + w;
            break;
        case SpectrumFilter::INDEPENDENT:
            c.left = TruncateSaturating<int32_t>(GetPlotXFromFrequency(cursorLowerFrequency));
            c.right = TruncateSaturating<int32_t>(GetPlotXFromFrequency(cursorUpperFrequency));
            c.width = c.right - c.left;
            break;
    }
    return c;
}

bool SpectrumView::SetZoom(double level) {
    // Fractions are cut, so 3.9 means level 3. NaN is caught first because clamp would pass it on
    // and casting it to an integer is undefined.
    const int32_t clamped =
        std::isnan(level) ? 0
                          : static_cast<int32_t>(std::clamp(level, 0.0, static_cast<double>(MaximumZoom)));
    if (clamped == zoom) {
        return false;
    }
    zoom = clamped;
    scaleFactor = static_cast<float>(std::pow(10.0, 0.15 * clamped));
    // Re-centring reads scaleFactor through the clamps, so the new scale has to be in place before
    // it.
    activeCenter = GetPlotAdjustedFrequency();
    return true;
}

bool SpectrumView::SetFrequency(int64_t frequencyHz) {
    frequency = frequencyHz;
    // The distance is taken in unsigned arithmetic, where two frequencies at opposite ends of the
    // int64 range cannot overflow.
    const uint64_t distance = activeCenter >= frequency
                                  ? static_cast<uint64_t>(activeCenter) - static_cast<uint64_t>(frequency)
                                  : static_cast<uint64_t>(frequency) - static_cast<uint64_t>(activeCenter);
    if (distance < GetPlotFrequencySpanScaled() / 2) {
        return false;
    }
    activeCenter = GetPlotAdjustedFrequency();
    return true;
}

void SpectrumView::SetCenterFrequency(int64_t frequencyHz) {
    // This needs the old centre, so it must run before the next line overwrites it.
    activeCenter += frequencyHz - centerFrequency;
    centerFrequency = frequencyHz;
}

bool SpectrumView::SetViewOffset(int64_t offset) {
    if (ViewOffset() == offset) {
        return false;
    }
    activeCenter = centerFrequency + offset;
    return true;
}

void SpectrumView::SetSpan(double spanHz) {
    span = TruncateSaturating<uint64_t>(spanHz);
}

int64_t SpectrumView::SnapToStep(int64_t frequencyHz) const {
    if (!stepEnabled || !snapToStepEnabled || !(frequencyStep > 0)) {
        return frequencyHz;
    }
    // With a step of 100, 250 goes to 200 and 350 to 400 in the default rounding mode.
    return TruncateSaturating<int64_t>(std::nearbyint(static_cast<double>(frequencyHz) / frequencyStep) *
                                       frequencyStep);
}
