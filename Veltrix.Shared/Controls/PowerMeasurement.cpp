/*
 * Keeps a signal level written by its owner and paints a smoothed copy. setSMeterValue stores the
 * level under the lock; while started, the timer moves _drawValue part of the way towards it and
 * asks for a repaint, and paint hands _drawValue to the derived control's DrawSMeter.
 */
#include "PowerMeasurement.h"

#include <QtGui/QPainter>
#include <algorithm>

#include "PropertyChange.h"

PowerMeasurement::PowerMeasurement(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setClip(true);
    _timer.setInterval(RefreshIntervalMs);
    connect(&_timer, &QTimer::timeout, this, &PowerMeasurement::Timer_Tick);
}

void PowerMeasurement::setFrequency(qint64 value) {
    SetProperty(*this, _frequency, std::max<qint64>(value, 0), &PowerMeasurement::frequencyChanged);
}

void PowerMeasurement::setSMeterValue(float value) {
    {
        // The lock ends before the signal: a directly connected handler may read sMeterValue,
        // which takes this same non-recursive mutex.
        std::lock_guard lock(_measureLock);
        if (value == _smeterValue) {
            return;
        }
        _smeterValue = value;
    }
    // The level may come from the engine's thread; the timer, not this setter, redraws.
    emit sMeterValueChanged();
}

void PowerMeasurement::setStarted(bool value) {
    if (value == _started) {
        return;
    }
    _started = value;
    if (value) {
        _timer.start();
    } else {
        _timer.stop();
    }
    emit startedChanged();
}

float PowerMeasurement::GetSmeterValue() const {
    std::lock_guard lock(_measureLock);
    return _smeterValue;
}

void PowerMeasurement::Timer_Tick() {
    const float v = GetSmeterValue();
    const float shown = _drawValue;
    if (v > _drawValue) {
        // From 0 towards 1 this shows 0.65, then 0.8775; from 1 back towards 0 the other branch
        // shows 0.9, then 0.81.
        _drawValue = (1.0f - AttackConst) * _drawValue + AttackConst * v;
    } else {
        _drawValue = (1.0f - DecayConst) * _drawValue + DecayConst * v;
    }
    // A settled level looks the same: no frame for it.
    if (_drawValue != shown) {
        update();
    }
}

void PowerMeasurement::paint(QPainter* painter) {
    if (!(width() > 0) || !(height() > 0)) {
        return;
    }
    painter->fillRect(QRectF(0, 0, width(), height()), _backgroundBrush);
    DrawSMeter(*painter, _drawValue, _frequency);
}
