#pragma once

#include <array>
#include <cstdint>

#include "SpectrumTypes.h"
#include "SpectrumView.h"

// What the waterfall's input asks of its host and of the control.
class WaterfallRequests {
public:
    virtual ~WaterfallRequests() = default;
    virtual void FrequencyChanged(int64_t frequency) = 0;
    virtual void BandwidthChanged(int32_t bandwidth) = 0;
    virtual void CenterFrequencyChanged(int64_t frequency) = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomIn() = 0;
    virtual void Redraw() = 0;
    virtual void CursorChanged(SpectrumCursor cursor) = 0;
};

// Pointer and wheel input of the waterfall: tune by click, drag or wheel, drag the passband's
// edges, drag the centre frequency, and the six touch buttons. Reads the shared view (geometry,
// tuned frequency, filter and step) and changes nothing in it.
class WaterfallInteraction {
public:
    static constexpr int32_t BottomMargin = 0;
    static constexpr int32_t FilterExcess = 5;

    enum class TouchButton {
        None = 0,
        LeftTune,
        RightTune,
        LeftBandwidth,
        RightBandwidth,
        LeftZoom,
        RightZoom
    };
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool Contains(double px, double py) const {
            return x <= px && px <= x + width && y <= py && py <= y + height;
        }
    };

    WaterfallInteraction(const SpectrumView& view, WaterfallRequests& requests);

    bool enableTouchControls = false;
    bool showTouchControls = false;
    uint32_t touchBandwidthIncrement = 100;

    // The passband's columns; the waterfall has no independent edges, so those give zeros.
    SpectrumFilterCoordinates FilterCoordinates() const;
    void ConfigureTouchButtons(double width, double height);
    const std::array<Rect, 6>& TouchButtons() const { return _buttons; }
    double TouchButtonWidth() const { return _buttonWidth; }

    void PointerPressed(int32_t x, int32_t y);
    void PointerMoved(int32_t x, int32_t y, bool buttonDown);
    void PointerReleased();
    void PointerExited();
    void WheelChanged(int32_t delta);

    bool PerformFrequencyDragTest(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) const;
    bool PerformBandwidthResizeTest(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) const;
    bool PerformCenterFrequencyDragTest(int32_t y) const;
    TouchButton PerformTouchButtonTest(int32_t x, int32_t y) const;

    void PerformFrequencyDragCallback(int64_t frequency);

    SpectrumAction CurrentAction() const { return _action; }
    bool MouseActive() const { return _mouseActive; }
    bool MouseDown() const { return _mouseDown; }
    int32_t MouseCursorX() const { return _mouseCursorX; }
    int32_t MouseCursorY() const { return _mouseCursorY; }
    SpectrumCursor CursorType() const { return _cursorType; }
    TouchButton TouchButtonState() const { return _touchButtonState; }

private:
    void PerformTouchButtonsClick();
    void SetCursor(SpectrumCursor cursor);

    const SpectrumView& _view;
    WaterfallRequests& _requests;
    SpectrumAction _action = SpectrumAction::None;
    bool _mouseDown = false;
    bool _mouseActive = false;
    int32_t _mouseX = 0;
    int32_t _mouseY = 0;
    int32_t _mouseCursorX = 0;
    int32_t _mouseCursorY = 0;
    int64_t _plotFrequencyLast = 0;
    int64_t _plotCenterFrequencyLast = 0;
    int32_t _plotFilterBandwidthLast = 0;
    SpectrumCursor _cursorType = SpectrumCursor::Arrow;
    TouchButton _touchButtonState = TouchButton::None;
    std::array<Rect, 6> _buttons{};
    double _buttonWidth = 100;
};
