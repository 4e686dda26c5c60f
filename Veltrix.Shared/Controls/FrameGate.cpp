#include "FrameGate.h"

#include <QtCore/QEvent>
#include <QtQuick/QQuickWindow>
#include <algorithm>

namespace {

// Displays not heard from for this long are forgotten.
constexpr qint64 SourceForgottenMs = 10000;
// Another display takes the lead only when it is clearly faster: displays at one rate measure
// slightly different intervals, and the lead should not change hands between them.
constexpr double FasterShare = 0.8;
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
    std::erase_if(_sources, [&](const Source& s) { return now - s.lastMs > SourceForgottenMs; });
    auto it = std::find_if(_sources.begin(), _sources.end(), [&](const Source& s) { return s.id == source; });
    if (it == _sources.end()) {
        _sources.push_back({source, now, 0});
        it = _sources.end() - 1;
    } else {
        const auto interval = static_cast<double>(now - it->lastMs);
        it->intervalMs =
            it->intervalMs > 0 ? (1 - IntervalWeight) * it->intervalMs + IntervalWeight * interval : interval;
        it->lastMs = now;
    }
    if (LeaderGone(now)) {
        _leader = source;
    } else if (source != _leader) {
        const auto leader =
            std::find_if(_sources.begin(), _sources.end(), [&](const Source& s) { return s.id == _leader; });
        if (it->intervalMs > 0 && it->intervalMs < FasterShare * leader->intervalMs) {
            _leader = source;
        }
    }
    _lastRowMs = now;
    if (source != _leader) {
        // Shown with the leader's next row.
        return;
    }
    _rowUnshown = true;
    if (_waiting) {
        _release.stop();
        Release();
    }
}

bool FrameGate::LeaderGone(qint64 now) const {
    const auto leader =
        std::find_if(_sources.begin(), _sources.end(), [&](const Source& s) { return s.id == _leader; });
    if (leader == _sources.end()) {
        return true;
    }
    // Two of its intervals without a row (at least the hold) and it no longer leads.
    return now - leader->lastMs > std::max<qint64>(_holdMs, static_cast<qint64>(2 * leader->intervalMs));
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
    if (!_releasing && rowsComing && !_rowUnshown) {
        // Drawn with the next row, or when rows stop.
        Hold(_lastRowMs + _holdMs - now);
        return true;
    }
    _rowUnshown = false;
    _releasing = false;
    ++_passed;
    return false;
}
