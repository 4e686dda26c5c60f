/*
 * Turns pointer and wheel input into requests to the host. A press picks one action and records an
 * anchor: the pointer position and, for a drag, the value it starts from. Moves work out the new
 * value from that anchor, and the release carries out clicks and clears the action. The view is
 * read afresh on each call and never written, so a changed frequency or bandwidth shows here only
 * once the view itself holds it. Values equal to the view's current ones are not sent.
 */
#include "WaterfallInteraction.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Veltrix.Shared/SaturatingCast.h"

WaterfallInteraction::WaterfallInteraction(const SpectrumView& view, WaterfallRequests& requests)
    : _view(view), _requests(requests) {
    ConfigureTouchButtons(0, 0);
}

SpectrumFilterCoordinates WaterfallInteraction::FilterCoordinates() const {
    SpectrumFilterCoordinates c = _view.GetMainFilterCoordinates();
    // With zeros the test left < x < right fails for each x, so an independent filter can't start
    // a passband drag; the resize test rejects the type by itself.
    if (_view.filterType == SpectrumFilter::INDEPENDENT) {
        c.left = c.right = c.width = 0;
    }
    return c;
}

// Must be called again when the control's size changes, as the hit test uses these stored
// rectangles. At 800 x 400 a button is 100 x 200: four fill the corners, and the last two stand in
// the lower half at x = 100 and x = 600. Below a width of 400 the quarter rule takes over, so a
// width of 200 gives 50.
void WaterfallInteraction::ConfigureTouchButtons(double width, double height) {
    const double bh = height * 0.5;
    const double bw = std::min(100.0, width * 0.25);
    _buttonWidth = bw;
    // The order is tied to TouchButton: PerformTouchButtonTest turns index i into enumerator i +
    // 1.
    _buttons = {Rect{0, 0, bw, bh},
                Rect{width - bw, 0, bw, bh},
                Rect{0, bh, bw, bh},
                Rect{width - bw, bh, bw, bh},
                Rect{bw, height - bh, bw, bh},
                Rect{width - 2 * bw, height - bh, bw, bh}};
}

bool WaterfallInteraction::PerformFrequencyDragTest(int32_t x, int32_t y,
                                                    const SpectrumFilterCoordinates& c) const {
    return c.left < x && x < c.right && y <= _view.height - BottomMargin;
}

bool WaterfallInteraction::PerformBandwidthResizeTest(int32_t x, int32_t y,
                                                      const SpectrumFilterCoordinates& c) const {
    const SpectrumFilter type = _view.filterType;
    // Each grip lies just outside its edge and is 2 * FilterExcess wide. With left = 100 the left
    // grip covers x = 90 to 100, and with right = 200 the right one covers 200 to 210. The drag
    // test excludes both edges, so a column never belongs to a grip and to the passband drag at
    // once.
    const int64_t a = std::abs(int64_t{x} - c.left + FilterExcess);
    const int64_t b = std::abs(int64_t{x} - c.right - FilterExcess);
    const bool left = (type == SpectrumFilter::LSB || type == SpectrumFilter::DSB) && a <= FilterExcess;
    const bool right = (type == SpectrumFilter::USB || type == SpectrumFilter::DSB) && b <= FilterExcess &&
                       y <= _view.height - BottomMargin;
    return left || right;
}

bool WaterfallInteraction::PerformCenterFrequencyDragTest(int32_t y) const {
    return _view.height - BottomMargin <= y && y <= _view.height;
}

WaterfallInteraction::TouchButton WaterfallInteraction::PerformTouchButtonTest(int32_t x, int32_t y) const {
    // Rectangles include their borders, so neighbours share a line and the first match wins: at
    // 800 x 400 the point (50, 200) gives LeftTune, not LeftBandwidth.
    for (size_t i = 0; i < _buttons.size(); ++i) {
        if (_buttons[i].Contains(x, y)) {
            return static_cast<TouchButton>(i + 1);
        }
    }
    return TouchButton::None;
}

void WaterfallInteraction::PointerPressed(int32_t x, int32_t y) {
    _mouseDown = true;
    // Buttons react whenever they are enabled, even while not shown. If they are shown and the
    // press misses them, no gesture starts.
    const TouchButton touched = enableTouchControls ? PerformTouchButtonTest(x, y) : TouchButton::None;
    if (touched != TouchButton::None) {
        _touchButtonState = touched;
        _action = SpectrumAction::TouchButtons;
    } else if (!showTouchControls) {
        const SpectrumFilterCoordinates c = FilterCoordinates();
        if (PerformFrequencyDragTest(x, y, c)) {
            _action = SpectrumAction::DragFrequency;
            // The starting value is kept so that moves compute from it rather than add to the last
            // result; snapping and truncation then don't build up during a drag.
            _plotFrequencyLast = _view.frequency;
        } else if (PerformBandwidthResizeTest(x, y, c)) {
            _action = SpectrumAction::DragBandwidth;
            _plotFilterBandwidthLast = _view.filterBandwidth;
        } else if (PerformCenterFrequencyDragTest(y)) {
            _action = SpectrumAction::DragCenter;
            _plotCenterFrequencyLast = _view.centerFrequency;
        } else {
            _action = SpectrumAction::ClickFrequency;
        }
        _mouseX = x;
        _mouseY = y;
    }
    _requests.Redraw();
}

void WaterfallInteraction::PointerMoved(int32_t x, int32_t y, bool buttonDown) {
    // While the buttons are shown, motion is ignored, so a pressed button stays pressed until
    // release or exit.
    if (showTouchControls) {
        return;
    }
    _mouseActive = true;
    _mouseCursorX = x;
    _mouseCursorY = y;
    // Motion turns a press on a hidden button area back into an ordinary gesture.
    _touchButtonState = TouchButton::None;
    const SpectrumFilterCoordinates c = FilterCoordinates();
    const float hzpp = _view.GetPlotScaleFactor();
    // Both flags are needed: a button already held when the pointer arrives, with no press seen
    // here, counts as hovering and only sets the cursor.
    if (buttonDown && _mouseDown) {
        switch (_action) {
            case SpectrumAction::DragBandwidth: {
                int64_t travel = 0;
                switch (_view.filterType) {
                    case SpectrumFilter::USB:
                        travel = int64_t{x} - _mouseX;
                        break;
                    case SpectrumFilter::LSB:
                        travel = int64_t{_mouseX} - x;
                        break;
                    case SpectrumFilter::DSB:
                        // Moving away from the passband counts as growth. A DSB filter grows on
                        // both sides, so the travel is doubled: with edges 100 and 200, a press at
                        // 203 moved to 213 gives 20, and so does a press at 97 moved to 87.
                        travel = (c.left + c.right) / 2 < _mouseX ? 2 * (int64_t{x} - _mouseX)
                                                                  : 2 * (int64_t{_mouseX} - x);
                        break;
                    case SpectrumFilter::INDEPENDENT:
                        break;
                }
                // At 10 Hz per pixel, a start of 2400 and a travel of 20 give 2600. The clamp runs
                // in 64 bits before the cast, so a long drag inwards stops at 0 and one outwards
                // can't wrap.
                const auto bw = static_cast<int32_t>(std::clamp<int64_t>(
                    TruncateSaturating<int64_t>(hzpp * static_cast<float>(travel) +
                                                static_cast<float>(_plotFilterBandwidthLast)),
                    0, std::numeric_limits<int32_t>::max()));
                if (bw != _view.filterBandwidth) {
                    _requests.BandwidthChanged(bw);
                }
                break;
            }
            case SpectrumAction::DragFrequency:
                PerformFrequencyDragCallback(TruncateSaturating<int64_t>(
                    hzpp * static_cast<float>(x - _mouseX) + static_cast<float>(_plotFrequencyLast)));
                break;
            case SpectrumAction::DragCenter: {
                // The sign is opposite to the frequency drag: moving right lowers the centre, with
                // 0 as the floor.
                const int64_t centre = std::max<int64_t>(
                    TruncateSaturating<int64_t>(hzpp * static_cast<float>(_mouseX - x) +
                                                static_cast<float>(_plotCenterFrequencyLast)),
                    0);
                if (centre != _view.centerFrequency) {
                    _requests.CenterFrequencyChanged(centre);
                }
                break;
            }
            default:
                break;
        }
    } else if (PerformBandwidthResizeTest(x, y, c)) {
        SetCursor(SpectrumCursor::HorizontalResize);
    } else if (PerformFrequencyDragTest(x, y, c)) {
        SetCursor(SpectrumCursor::Hand);
    } else if (PerformCenterFrequencyDragTest(y)) {
        SetCursor(SpectrumCursor::Move);
    } else {
        SetCursor(SpectrumCursor::Arrow);
    }
    _requests.Redraw();
}

void WaterfallInteraction::PointerReleased() {
    // A click tunes to the column of the press, not of the release, and must do so before _mouseX
    // is reset below.
    if (_action == SpectrumAction::ClickFrequency) {
        PerformFrequencyDragCallback(_view.GetPlotFrequencyFromX(_mouseX));
    } else if (_action == SpectrumAction::TouchButtons && enableTouchControls) {
        PerformTouchButtonsClick();
    }
    _mouseDown = false;
    _action = SpectrumAction::None;
    _mouseX = _mouseY = 0;
    _requests.Redraw();
}

void WaterfallInteraction::PointerExited() {
    const bool wasActive = _mouseActive;
    // Only hover and button state are dropped. _mouseDown and _action stay, so a drag goes on if
    // the pointer returns with its button held.
    _mouseActive = false;
    _touchButtonState = TouchButton::None;
    if (wasActive) {
        _requests.Redraw();
    }
}

void WaterfallInteraction::WheelChanged(int32_t delta) {
    const double step = _view.stepEnabled ? _view.frequencyStep : 1.0;
    // The size of delta doesn't matter: one call is one step. Adding 0.5 before truncation rounds
    // to nearest: 1000 plus a step of 12.5 becomes 1013.
    PerformFrequencyDragCallback(
        TruncateSaturating<int64_t>(static_cast<double>(_view.frequency) + (delta > 0 ? step : -step) + 0.5));
}

void WaterfallInteraction::PerformFrequencyDragCallback(int64_t frequency) {
    // Click, drag, wheel and tune buttons all pass through here. Comparing after the snap means
    // that motion within one step sends nothing.
    const int64_t f = _view.SnapToStep(frequency);
    if (f != _view.frequency) {
        _requests.FrequencyChanged(f);
    }
}

void WaterfallInteraction::PerformTouchButtonsClick() {
    switch (_touchButtonState) {
        case TouchButton::LeftTune:
        case TouchButton::RightTune: {
            const int64_t step =
                _view.stepEnabled ? TruncateSaturating<int64_t>(_view.frequencyStep) : int64_t{10};
            PerformFrequencyDragCallback(_view.frequency +
                                         (_touchButtonState == TouchButton::LeftTune ? -step : step));
            break;
        }
        case TouchButton::LeftBandwidth:
        case TouchButton::RightBandwidth: {
            // A negative width would wrap to a huge one at the receiver: stop at 0 as the drag does.
            const int64_t increment = touchBandwidthIncrement;
            // The increment is unsigned in the header; the signed 64-bit copy makes the negation a
            // true negative. A width of 50 less 100 gives -50, which the clamp turns into 0.
            const int64_t proposed =
                int64_t{_view.filterBandwidth} +
                (_touchButtonState == TouchButton::LeftBandwidth ? -increment : increment);
            const auto bw =
                static_cast<int32_t>(std::clamp<int64_t>(proposed, 0, std::numeric_limits<int32_t>::max()));
            if (bw != _view.filterBandwidth) {
                _requests.BandwidthChanged(bw);
            }
            break;
        }
        case TouchButton::LeftZoom:
            _requests.ZoomOut();
            break;
        case TouchButton::RightZoom:
            _requests.ZoomIn();
            break;
        case TouchButton::None:
            break;
    }
}

void WaterfallInteraction::SetCursor(SpectrumCursor cursor) {
    // Hovering calls this on each move, so the host hears only of real changes.
    if (cursor != _cursorType) {
        _cursorType = cursor;
        _requests.CursorChanged(cursor);
    }
}
