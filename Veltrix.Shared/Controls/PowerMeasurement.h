#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtCore/QTimer>
#include <QtGui/QBrush>
#include <QtQuick/QQuickPaintedItem>
#include <mutex>

// A signal-level read-out: the owner writes the latest level (from any thread) as often as it has
// one; a 60 ms timer, running only while Started, smooths it (fast rise, slow fall) and redraws.
// Derived controls draw the smoothed level.
class PowerMeasurement : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qint64 frequency READ frequency WRITE setFrequency NOTIFY frequencyChanged)
    Q_PROPERTY(float sMeterValue READ sMeterValue WRITE setSMeterValue NOTIFY sMeterValueChanged)
    Q_PROPERTY(bool started READ started WRITE setStarted NOTIFY startedChanged)

public:
    static constexpr int RefreshIntervalMs = 60;
    static constexpr float AttackConst = 0.65f;
    static constexpr float DecayConst = 0.1f;

    explicit PowerMeasurement(QQuickItem* parent = nullptr);

    qint64 frequency() const { return _frequency; }
    void setFrequency(qint64 value);
    float sMeterValue() const { return GetSmeterValue(); }
    void setSMeterValue(float value);
    bool started() const { return _started; }
    void setStarted(bool value);

    float GetSmeterValue() const;
    float DrawValue() const { return _drawValue; }

    // One smoothing step and a redraw; the timer's tick.
    void Timer_Tick();

    void paint(QPainter* painter) override;

signals:
    void frequencyChanged();
    void sMeterValueChanged();
    void startedChanged();

protected:
    virtual void DrawSMeter(QPainter& painter, float value, qint64 frequency) = 0;

private:
    mutable std::mutex _measureLock;
    QBrush _backgroundBrush{Qt::transparent};
    float _smeterValue = 0;
    float _drawValue = 0;
    qint64 _frequency = 0;
    bool _started = false;
    QTimer _timer;
};
