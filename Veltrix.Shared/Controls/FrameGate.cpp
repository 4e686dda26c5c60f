#include "FrameGate.h"

#include <QtCore/QEvent>
#include <QtQuick/QQuickWindow>
#include <algorithm>

namespace {

// A display that brought no row for this long no longer sets the pace, and is forgotten after
// ten times as long.
constexpr qint64 SourceActiveMs = 1000;
// Frames may come a little sooner than a display's interval: its rows come with some jitter, and
// a frame held for a full interval would now and then show two rows of it at once.
constexpr double PaceShare = 0.9;
// Weight of the newest interval in a display's smoothed one.
constexpr double IntervalWeight = 0.25;

}  // namespace

FrameGate& FrameGate::Of(QQuickWindow& window) {
    auto* gate = window.findChild<FrameGate*>(QString(), Qt::FindDirectChildrenOnly);
    if (gate == nullptr) {
        gate = new FrameGate(window);
    }
    return *gate;
}

FrameGate::FrameGate(QQuickWindow& window) : QObject(&window), _window(window) {
    _clock.start();
    _release.setSingleShot(true);
    connect(&_release, &QTimer::timeout, this, &FrameGate::Release);
    window.installEventFilter(this);
}

void FrameGate::RowArrived(const void* source) {
    const qint64 now = _clock.elapsed();
    std::erase_if(_sources, [&](const Source& s) { return now - s.lastMs > 10 * SourceActiveMs; });
    auto it = std::find_if(_sources.begin(), _sources.end(), [&](const Source& s) { return s.id == source; });
    if (it == _sources.end()) {
        _sources.push_back({source, now, 0});
    } else {
        const auto interval = static_cast<double>(now - it->lastMs);
        it->intervalMs =
            it->intervalMs > 0 ? (1 - IntervalWeight) * it->intervalMs + IntervalWeight * interval : interval;
        it->lastMs = now;
    }
    _lastRowMs = now;
    // A frame held only for the pace keeps waiting for it; one held for want of a row goes now.
    const bool heldForARow = _waiting && !_rowUnshown;
    _rowUnshown = true;
    if (heldForARow) {
        _release.stop();
        Release();
    }
}

double FrameGate::PaceMs(qint64 now) const {
    double pace = 0;
    for (const Source& s : _sources) {
        if (s.intervalMs > 0 && now - s.lastMs <= SourceActiveMs) {
            pace = pace > 0 ? std::min(pace, s.intervalMs) : s.intervalMs;
        }
    }
    return pace;
}

void FrameGate::Hold(qint64 milliseconds) {
    ++_held;
    const int wait = static_cast<int>(std::max<qint64>(1, milliseconds));
    if (!_waiting || _release.remainingTime() > wait) {
        _waiting = true;
        _release.start(wait);
    }
}

void FrameGate::Release() {
    if (!_waiting) {
        return;
    }
    _waiting = false;
    _releasing = true;
    _window.requestUpdate();
}

bool FrameGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &_window || event->type() != QEvent::UpdateRequest) {
        return QObject::eventFilter(watched, event);
    }
    const qint64 now = _clock.elapsed();
    const bool rowsComing = _lastRowMs >= 0 && now - _lastRowMs < _holdMs;
    if (!_releasing && rowsComing) {
        if (!_rowUnshown) {
            // Drawn with the next row, or when rows stop.
            Hold(_lastRowMs + _holdMs - now);
            return true;
        }
        const auto due = _lastFrameMs < 0 ? now : _lastFrameMs + static_cast<qint64>(PaceShare * PaceMs(now));
        if (now < due) {
            Hold(due - now);
            return true;
        }
    }
    _rowUnshown = false;
    _releasing = false;
    _lastFrameMs = now;
    ++_passed;
    return false;
}
