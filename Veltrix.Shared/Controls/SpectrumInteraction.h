#pragma once

#include <cstdint>

#include "SpectrumRequests.h"
#include "SpectrumTypes.h"
#include "SpectrumView.h"

// Keys the spectrum reacts to; everything else is Other.
enum class SpectrumKey { Up, Down, Left, Right, Space, Other };

// Turns pointer, wheel and key input into requests: tune, bandwidth, filter edges, centre,
// level-axis steps and notch edits. One gesture at a time, from press to release (or exit). It
// reads the view and changes nothing in it.
class SpectrumInteraction {
public:
    static constexpr int32_t AxisStripWidth = 30;
    static constexpr int32_t FilterEdgeExcess = 10;
    static constexpr int32_t NotchHalfWidth = 5;
    static constexpr int32_t NotchFlagWidth = 30;
    static constexpr int32_t NotchFlagHeight = 12;
    static constexpr uint32_t NotchWidthMin = 10;
    static constexpr uint32_t NotchWidthMax = 2500;
    static constexpr int32_t NotchStep = 10;

    enum class IndependentEdge { None, Lower, Upper };

    SpectrumInteraction(const SpectrumView& view, SpectrumRequests& requests);

    void PointerEntered();
    void PointerExited();
    void PointerPressed(int32_t x, int32_t y, bool rightButton);
    void PointerMoved(int32_t x, int32_t y);
    void PointerReleased();
    void WheelChanged(int32_t delta);
    void KeyReleased(SpectrumKey key, int32_t toolkitKey);

    // Hit tests at an integer pointer position.
    bool PerformAxisDragTest(int32_t x) const;
    bool PerformBandwidthResizeTest(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) const;
    IndependentEdge PerformIndependentResizeTest(int32_t x, int32_t y,
                                                 const SpectrumFilterCoordinates& c) const;
    bool PerformFrequencyDragTest(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) const;
    bool PerformCenterFrequencyDragTest(int32_t y) const;
    // The id of the notch under the pointer, 0 for none.
    uint32_t PerformNotchClickTest(int32_t x, int32_t y) const;

    void PerformFrequencyDragCallback(int64_t frequency);
    void PerformCenterFrequencyDragCallback(int64_t frequency);
    void PerformBandwidthResizeCallback(int64_t bandwidth);
    void PerformNotchBandwidthCallback(uint32_t id, int64_t width);
    void PerformCenterOffsetDragCallback(int64_t frequency);

    SpectrumAction CurrentAction() const { return _action; }
    bool MouseIsActive() const { return _mouseIsActive; }
    bool MouseIsDown() const { return _mouseIsDown; }
    int32_t MouseCursorX() const { return _mouseCursorX; }
    int32_t MouseCursorY() const { return _mouseCursorY; }
    SpectrumCursor CursorType() const { return _cursorType; }
    uint32_t HighlightedNotch() const { return _highlightedNotch; }

private:
    void PerformFrequencyDrag(int32_t x);
    void PerformCenterFrequencyDrag(int32_t x);
    void PerformBandwidthResize(int32_t x, const SpectrumFilterCoordinates& c);
    void PerformIndependentResize(int32_t x);
    void PerformNotchDrag(int32_t x);
    void PressNotch(int32_t x, int32_t y, bool rightButton);
    void PressFilter(int32_t x, int32_t y, const SpectrumFilterCoordinates& c);
    void TrackShape(int32_t x, int32_t y, const SpectrumFilterCoordinates& c);
    void SetCursor(SpectrumCursor cursor);
    void StepFrequencyOrNotch(bool up);
    const SpectrumNotch* FindNotch(uint32_t id) const;

    const SpectrumView& _view;
    SpectrumRequests& _requests;

    SpectrumAction _action = SpectrumAction::None;
    bool _mouseIsDown = false;
    bool _mouseButton = false;
    bool _mouseIsActive = false;
    int32_t _currentMouseX = 0;
    int32_t _currentMouseY = 0;
    int32_t _mouseCursorX = 0;
    int32_t _mouseCursorY = 0;
    int64_t _frequencyLast = 0;
    int64_t _centerFrequencyLast = 0;
    int32_t _filterBandwidthLast = 0;
    SpectrumCursor _cursorType = SpectrumCursor::Arrow;
    uint32_t _highlightedNotch = 0;
    // The notch hit at the press: a removal or drag acts on it even when the host has not (yet)
    // made it the selected notch, so a lagging or refused selection never edits another notch.
    uint32_t _pressedNotch = 0;
};
