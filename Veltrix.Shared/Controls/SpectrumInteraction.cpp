/*
 * Turns pointer, wheel and key input on the spectrum into requests, such as a new frequency,
 * filter width or notch offset, without writing to the view itself. A press hit-tests the pointer
 * against the view, stores one action and, for most drags, the value it starts from; moves carry
 * that action out, and a release completes clicks, notch insertions and removals. Notch editing,
 * while enabled, takes the place of the filter gestures. Drags by travel add the distance from the
 * press point to the stored starting value, so the press must come first and its position must
 * stay untouched until the release. Several requests are sent only when the result differs from
 * what the view already holds.
 */
#include "SpectrumInteraction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Veltrix.Shared/SaturatingCast.h"

SpectrumInteraction::SpectrumInteraction(const SpectrumView& view, SpectrumRequests& requests)
    : _view(view), _requests(requests) {}

// Only x is tested, so the strip runs the full height, including the band below the plot.
bool SpectrumInteraction::PerformAxisDragTest(int32_t x) const {
    return x >= 0 && x <= AxisStripWidth;
}

// Each zone is 2 * FilterEdgeExcess wide and starts on the edge itself: with c.left at 100 and an
// excess of 3, x from 94 to 100 grabs the left edge. LSB offers only the left edge, USB only the
// right, DSB both. The 64-bit difference cannot overflow for far-off coordinates.
bool SpectrumInteraction::PerformBandwidthResizeTest(int32_t x, int32_t y,
                                                     const SpectrumFilterCoordinates& c) const {
    if (y > _view.PlotBottom()) {
        return false;
    }
    const SpectrumFilter type = _view.filterType;
    // The grab zones sit just outside the edges, so they do not steal presses meant for the inside.
    const bool left = (type == SpectrumFilter::LSB || type == SpectrumFilter::DSB) &&
                      std::abs(int64_t{x} - c.left + FilterEdgeExcess) <= FilterEdgeExcess;
    const bool right = (type == SpectrumFilter::USB || type == SpectrumFilter::DSB) &&
                       std::abs(int64_t{x} - c.right - FilterEdgeExcess) <= FilterEdgeExcess;
    return left || right;
}

// Uses the same zones as the bandwidth test but tells the edges apart, since each one moves alone
// here. The zones can meet only when both edges share a column, and the lower edge then wins.
SpectrumInteraction::IndependentEdge SpectrumInteraction::PerformIndependentResizeTest(
    int32_t x, int32_t y, const SpectrumFilterCoordinates& c) const {
    if (_view.filterType != SpectrumFilter::INDEPENDENT || y > _view.PlotBottom()) {
        return IndependentEdge::None;
    }
    if (std::abs(int64_t{x} - c.left + FilterEdgeExcess) <= FilterEdgeExcess) {
        return IndependentEdge::Lower;
    }
    if (std::abs(int64_t{x} - c.right - FilterEdgeExcess) <= FilterEdgeExcess) {
        return IndependentEdge::Upper;
    }
    return IndependentEdge::None;
}

// The edge columns are excluded, which leaves them to the resize zones that begin there.
bool SpectrumInteraction::PerformFrequencyDragTest(int32_t x, int32_t y,
                                                   const SpectrumFilterCoordinates& c) const {
    return c.left < x && x < c.right && y <= _view.PlotBottom();
}

// The row at PlotBottom also passes the filter tests, so the order in which a caller runs the
// tests decides who gets it.
bool SpectrumInteraction::PerformCenterFrequencyDragTest(int32_t y) const {
    return _view.PlotBottom() <= y && y <= _view.height;
}

// Returns the first notch hit in the container's order, or 0 for none, so 0 cannot serve as a
// notch id. A notch can be hit on its line at any height, or on the flag that extends to the right
// of the line at the top. Offsets are relative to the centre frequency, which is added before
// converting to a column.
uint32_t SpectrumInteraction::PerformNotchClickTest(int32_t x, int32_t y) const {
    for (const auto& [id, notch] : _view.notches) {
        const double nx = _view.GetPlotXFromFrequency(_view.centerFrequency + notch.offset);
        const bool onLine = nx - NotchHalfWidth <= x && x <= nx + NotchHalfWidth;
        const bool onFlag = 0 <= y && y <= NotchFlagHeight && nx <= x && x <= nx + NotchFlagWidth;
        if (onLine || onFlag) {
            return id;
        }
    }
    return 0;
}

// The pointer refers into the view's container, so use it at once and do not keep it across a
// change to the notches.
const SpectrumNotch* SpectrumInteraction::FindNotch(uint32_t id) const {
    if (id == 0) {
        return nullptr;
    }
    const auto it = _view.notches.find(id);
    return it == _view.notches.end() ? nullptr : &it->second;
}

void SpectrumInteraction::PointerEntered() {
    _mouseIsActive = true;
}

void SpectrumInteraction::PointerExited() {
    // A drag in progress ends here without a final request.
    _mouseIsActive = false;
    _mouseCursorX = _mouseCursorY = 0;
    // With the button state and action cleared, a drag does not resume when the pointer comes
    // back, and a release that follows makes no request other than a redraw.
    _mouseIsDown = false;
    _action = SpectrumAction::None;
    _currentMouseX = _currentMouseY = 0;
    _highlightedNotch = 0;
    _pressedNotch = 0;
    _cursorType = SpectrumCursor::Arrow;
    // Sent directly and not through SetCursor, so the arrow is reported even if it was already the
    // current shape.
    _requests.CursorChanged(SpectrumCursor::Arrow);
    _requests.Redraw();
}

void SpectrumInteraction::PointerPressed(int32_t x, int32_t y, bool rightButton) {
    _mouseIsDown = true;
    _mouseButton = rightButton;
    const SpectrumFilterCoordinates c = _view.GetMainFilterCoordinates();
    if (_view.notchEditEnabled) {
        PressNotch(x, y, rightButton);
    } else if (_view.showMainFilter) {
        PressFilter(x, y, c);
    }
    _requests.Redraw();
}

// Selection changes on the press, while insertion and removal wait for the release. A right press
// on empty space selects 0, clearing the selection; a left press there leaves the selection alone
// and prepares an insertion.
void SpectrumInteraction::PressNotch(int32_t x, int32_t y, bool rightButton) {
    const uint32_t id = PerformNotchClickTest(x, y);
    _currentMouseX = x;
    _currentMouseY = y;
    _pressedNotch = id;
    if (rightButton) {
        _action = id != 0 ? SpectrumAction::RemoveNotch : SpectrumAction::None;
        if (id != _view.selectedNotch) {
            _requests.SelectedNotchChanged(id);
        }
        return;
    }
    _action = id != 0 ? SpectrumAction::DragNotch : SpectrumAction::InsertNotch;
    if (id != 0 && id != _view.selectedNotch) {
        _requests.SelectedNotchChanged(id);
    }
    // Looked up after the selection request, so a handler that edits the notches cannot leave a
    // stale pointer here. The offset stored is the base for PerformNotchDrag.
    if (const SpectrumNotch* notch = FindNotch(id)) {
        _frequencyLast = notch->offset;
    }
}

// The first matching test wins, so the order matters: the axis strip beats a filter lying under
// it, and the inside of the filter beats the centre drag on the row they share. Each drag that
// works by travel saves its starting value here. A press that matches nothing becomes a click,
// which tunes on release.
void SpectrumInteraction::PressFilter(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) {
    const IndependentEdge edge = PerformIndependentResizeTest(x, y, c);
    if (PerformAxisDragTest(x)) {
        _action = SpectrumAction::DragAxis;
    } else if (PerformFrequencyDragTest(x, y, c)) {
        _action = SpectrumAction::DragFrequency;
        _frequencyLast = _view.frequency;
    } else if (PerformBandwidthResizeTest(x, y, c)) {
        _action = SpectrumAction::DragBandwidth;
        _filterBandwidthLast = _view.filterBandwidth;
    } else if (edge != IndependentEdge::None) {
        _action = edge == IndependentEdge::Lower ? SpectrumAction::DragIndependentEdgeLower
                                                 : SpectrumAction::DrawIndependentEdgeUpper;
    } else if (PerformCenterFrequencyDragTest(y)) {
        _action = SpectrumAction::DragCenter;
        _centerFrequencyLast = _view.centerFrequency;
    } else {
        _action = SpectrumAction::ClickFrequency;
    }
    _currentMouseX = x;
    _currentMouseY = y;
}

// The press position is left alone during moves, because the drag methods measure from it; only
// the vertical position advances, and only for the axis drag.
void SpectrumInteraction::PointerMoved(int32_t x, int32_t y) {
    _mouseCursorX = x;
    _mouseCursorY = y;
    if (_view.notchEditEnabled) {
        // While the button is down the highlight and cursor stay as they were, even if the dragged
        // notch passes over another.
        if (_mouseIsDown) {
            if (_action == SpectrumAction::DragNotch) {
                PerformNotchDrag(x);
            }
        } else if (const uint32_t id = PerformNotchClickTest(x, y); id != 0) {
            SetCursor(SpectrumCursor::Hand);
            _highlightedNotch = id;
        } else {
            SetCursor(SpectrumCursor::Arrow);
            _highlightedNotch = 0;
        }
    } else if (_view.showMainFilter) {
        const SpectrumFilterCoordinates c = _view.GetMainFilterCoordinates();
        if (!_mouseIsDown) {
            TrackShape(x, y, c);
        } else {
            switch (_action) {
                case SpectrumAction::DragFrequency:
                    PerformFrequencyDrag(x);
                    break;
                case SpectrumAction::DragBandwidth:
                    PerformBandwidthResize(x, c);
                    break;
                case SpectrumAction::DragCenter:
                    PerformCenterFrequencyDrag(x);
                    break;
                case SpectrumAction::DragAxis:
                    // Each move steps once, by its direction only.
                    _requests.AxisDragChanged(_currentMouseY - y <= 0, !_mouseButton);
                    // Moving the reference makes the next event compare with this one and not with
                    // the press.
                    _currentMouseY = y;
                    break;
                case SpectrumAction::DragIndependentEdgeLower:
                case SpectrumAction::DrawIndependentEdgeUpper:
                    PerformIndependentResize(x);
                    break;
                default:
                    break;
            }
        }
    }
    _requests.Redraw();
}

// Runs only with the button up, so the cursor keeps its shape through a drag.
void SpectrumInteraction::TrackShape(int32_t x, int32_t y, const SpectrumFilterCoordinates& c) {
    if (PerformBandwidthResizeTest(x, y, c) ||
        PerformIndependentResizeTest(x, y, c) != IndependentEdge::None) {
        SetCursor(SpectrumCursor::HorizontalResize);
    } else if (PerformFrequencyDragTest(x, y, c)) {
        SetCursor(SpectrumCursor::Hand);
    } else if (PerformCenterFrequencyDragTest(y)) {
        SetCursor(SpectrumCursor::Move);
    } else if (PerformAxisDragTest(x)) {
        SetCursor(SpectrumCursor::Hand);
    } else {
        SetCursor(SpectrumCursor::Arrow);
    }
}

// Filters out repeats, so moving within one zone does not report the same shape on every event.
void SpectrumInteraction::SetCursor(SpectrumCursor cursor) {
    if (cursor == _cursorType) {
        return;
    }
    _cursorType = cursor;
    _requests.CursorChanged(cursor);
}

// Insertion and click tuning use the press column, so pointer movement before the release does not
// shift the result. The mode is read now, not at the press: an action begun in the other mode
// matches neither branch and is dropped.
void SpectrumInteraction::PointerReleased() {
    if (_view.notchEditEnabled) {
        if (_action == SpectrumAction::InsertNotch) {
            _requests.InsertNotch(_view.GetPlotFrequencyFromX(_currentMouseX) - _view.centerFrequency);
        } else if (_action == SpectrumAction::RemoveNotch) {
            _requests.RemoveNotch(_pressedNotch);
        }
    } else if (_action == SpectrumAction::ClickFrequency) {
        PerformFrequencyDragCallback(_view.GetPlotFrequencyFromX(_currentMouseX));
    }
    _mouseIsDown = false;
    _action = SpectrumAction::None;
    _currentMouseX = _currentMouseY = 0;
    _pressedNotch = 0;
    _requests.Redraw();
}

// Only the sign counts: deltas of 120 and 240 both make one step.
void SpectrumInteraction::WheelChanged(int32_t delta) {
    StepFrequencyOrNotch(delta > 0);
}

void SpectrumInteraction::KeyReleased(SpectrumKey key, int32_t toolkitKey) {
    switch (key) {
        case SpectrumKey::Up:
        case SpectrumKey::Down:
            StepFrequencyOrNotch(key == SpectrumKey::Up);
            break;
        case SpectrumKey::Left:
        case SpectrumKey::Right:
            // Outside notch editing, or with no selected notch found, Left and Right do nothing.
            if (_view.notchEditEnabled) {
                if (const SpectrumNotch* notch = FindNotch(_view.selectedNotch)) {
                    const int64_t step = key == SpectrumKey::Left ? -NotchStep : NotchStep;
                    _requests.NotchOffsetChanged(_view.selectedNotch, notch->offset + step);
                }
            }
            break;
        case SpectrumKey::Space:
            _requests.HotKeyPressed(toolkitKey);
            break;
        case SpectrumKey::Other:
            break;
    }
}

// In notch editing a step changes the width of the selected notch and never the tuned frequency,
// even when nothing is selected. Otherwise it tunes by the view's step, or by 1 Hz with stepping
// off.
void SpectrumInteraction::StepFrequencyOrNotch(bool up) {
    if (_view.notchEditEnabled) {
        if (const SpectrumNotch* notch = FindNotch(_view.selectedNotch)) {
            PerformNotchBandwidthCallback(_view.selectedNotch,
                                          int64_t{notch->width} + (up ? NotchStep : -NotchStep));
        }
        return;
    }
    const double step = _view.stepEnabled ? _view.frequencyStep : 1.0;
    // Adding 0.5 before truncation rounds a fractional step: 1000 Hz plus 12.5 gives 1013. The
    // callback then snaps the result.
    PerformFrequencyDragCallback(
        TruncateSaturating<int64_t>((up ? step : -step) + static_cast<double>(_view.frequency) + 0.5));
}

// Works from the press each time, so rounding and snapping do not build up over many moves. At 50
// Hz per pixel, a press at 400 and a pointer at 420 give the starting frequency plus 1000 Hz.
void SpectrumInteraction::PerformFrequencyDrag(int32_t x) {
    const float hzpp = _view.GetPlotScaleFactor();
    PerformFrequencyDragCallback(TruncateSaturating<int64_t>(hzpp * static_cast<float>(x - _currentMouseX) +
                                                             static_cast<float>(_frequencyLast)));
}

void SpectrumInteraction::PerformCenterFrequencyDrag(int32_t x) {
    // Dragging the axis to the right brings lower frequencies into view.
    const float hzpp = _view.GetPlotScaleFactor();
    PerformCenterFrequencyDragCallback(TruncateSaturating<int64_t>(
        hzpp * static_cast<float>(_currentMouseX - x) + static_cast<float>(_centerFrequencyLast)));
}

// Travel counts as positive when the pointer moves outward from the filter, so the width grows
// whichever edge is held.
void SpectrumInteraction::PerformBandwidthResize(int32_t x, const SpectrumFilterCoordinates& c) {
    const int32_t pressX = _currentMouseX;
    int64_t travel = 0;
    switch (_view.filterType) {
        case SpectrumFilter::USB:
            travel = int64_t{x} - pressX;
            break;
        case SpectrumFilter::LSB:
            travel = int64_t{pressX} - x;
            break;
        case SpectrumFilter::DSB: {
            // Both edges move, so the width changes by twice the pointer's travel.
            const int32_t middle = (c.left + c.right) / 2;
            // The press column tells which edge is held. With edges at 100 and 200 the middle is
            // 150; a press at 98 dragged to 90 widens the filter by 2 * 8 = 16 pixels.
            travel = middle >= pressX ? 2 * (int64_t{pressX} - x) : 2 * (int64_t{x} - pressX);
            break;
        }
        // The resize test never starts a bandwidth drag for this type, so this is reached only if
        // the type changes during a drag; zero travel then yields the width stored at the press.
        case SpectrumFilter::INDEPENDENT:
            break;
    }
    const float hzpp = _view.GetPlotScaleFactor();
    PerformBandwidthResizeCallback(TruncateSaturating<int64_t>(hzpp * static_cast<float>(travel) +
                                                               static_cast<float>(_filterBandwidthLast)));
}

void SpectrumInteraction::PerformIndependentResize(int32_t x) {
    const int64_t minimum = _view.filterBandwidthMin;
    // The limits are taken around 0 Hz: the edges are offsets from the tuned frequency.
    const auto halfVisible = static_cast<int64_t>(_view.GetPlotFrequencySpanScaled() / 2);
    const int64_t lower = _view.cursorLowerFrequency;
    const int64_t upper = _view.cursorUpperFrequency;
    int64_t f = _view.GetPlotFrequencyFromX(x);
    if (_action == SpectrumAction::DragIndependentEdgeLower) {
        // Keeps the minimum width by holding back the dragged edge, never by pushing the other
        // one. With the upper edge at 3000 and a minimum of 500, a request for 2800 becomes 2500.
        if (upper - f < minimum) {
            f = upper - minimum;
        }
        f = std::max(f, -halfVisible);
        // Applied last, so the 10 Hz gap overrides the visible limit: with the upper edge at -6000
        // and half the visible span 5000, the limit gives -5000 and this line brings it to -6010.
        // The edges therefore cannot cross.
        f = std::min(f, upper - 10);
        if (f != lower) {
            _requests.FilterLowerFrequencyChanged(f);
        }
    } else {
        if (f - lower < minimum) {
            f = lower + minimum;
        }
        f = std::min(f, halfVisible);
        // Mirrors the lower edge: the gap again has the last word over the visible limit.
        f = std::max(f, lower + 10);
        if (f != upper) {
            _requests.FilterUpperFrequencyChanged(f);
        }
    }
}

// Drags the notch chosen at the press, even if the view's selection has changed since.
void SpectrumInteraction::PerformNotchDrag(int32_t x) {
    const float hzpp = _view.GetPlotScaleFactor();
    const auto offset = TruncateSaturating<int64_t>(hzpp * static_cast<float>(x - _currentMouseX) +
                                                    static_cast<float>(_frequencyLast));
    _requests.NotchOffsetChanged(_pressedNotch, offset);
}

// Compared after snapping, so a drag that stays within one step sends no request.
void SpectrumInteraction::PerformFrequencyDragCallback(int64_t frequency) {
    const int64_t f = _view.SnapToStep(frequency);
    if (f != _view.frequency) {
        _requests.FrequencyChanged(f);
    }
}

void SpectrumInteraction::PerformCenterFrequencyDragCallback(int64_t frequency) {
    // Clamped after snapping, so the centre requested is never negative.
    const int64_t c = std::max<int64_t>(_view.SnapToStep(frequency), 0);
    if (c != _view.centerFrequency) {
        _requests.CenterFrequencyChanged(c);
    }
}

void SpectrumInteraction::PerformBandwidthResizeCallback(int64_t bandwidth) {
    // The clamp must precede the cast: it keeps a long drag within 32 bits and an inward drag from
    // going below the minimum width.
    const auto bw = static_cast<int32_t>(
        std::clamp<int64_t>(bandwidth, _view.filterBandwidthMin, std::numeric_limits<int32_t>::max()));
    if (bw != _view.filterBandwidth) {
        _requests.BandwidthChanged(bw);
    }
}

void SpectrumInteraction::PerformNotchBandwidthCallback(uint32_t id, int64_t width) {
    // Compared as unsigned, so a request below zero wraps and is held at the widest notch.
    const auto asUnsigned = static_cast<uint32_t>(width);
    _requests.NotchBandwidthChanged(id, std::clamp(asUnsigned, NotchWidthMin, NotchWidthMax));
}

// Limits the offset from the active centre to half the visible span. With a span of 2,400,000 and
// a scale factor of 4, 600,000 Hz are visible, so an offset of 500,000 is held at 300,000. A scale
// factor of zero or less leaves no room, and the offset becomes 0.
void SpectrumInteraction::PerformCenterOffsetDragCallback(int64_t frequency) {
    const float visible = _view.scaleFactor > 0 ? static_cast<float>(_view.span) / _view.scaleFactor : 0;
    const auto half = TruncateSaturating<int64_t>(visible * 0.5f);
    _requests.DisplayOffsetChanged(std::clamp(frequency - _view.activeCenter, -half, half));
}
