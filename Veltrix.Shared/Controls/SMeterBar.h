#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QPen>

#include "PowerMeasurement.h"

// The level as a horizontal S-meter of 114 units: S0 to S9 in steps of 6 units, then S9 + 10 dB
// to S9 + 60 dB in steps of 10; green up to S9 and red beyond, labels under the bar. A level of
// 0 fills the bar; each 1.0 below it takes 20 units (20 dB) off.
class SMeterBar : public PowerMeasurement {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double TickFontSize = 10;
    static constexpr int TickMargin = 3;
    static constexpr int BarHeight = 15;
    static constexpr int BarMargin = 10;
    static constexpr float CornerRadius = 5;
    static constexpr int Units = 114;
    static constexpr int S9Units = 54;

    explicit SMeterBar(QQuickItem* parent = nullptr);

protected:
    void DrawSMeter(QPainter& painter, float value, qint64 frequency) override;

private:
    void FillSMeter(QPainter& painter, float value, double top);
    void CreateGradients(double top);

    QBrush _smBrush;
    QBrush _dbBrush;
    bool _gradientsCreated = false;
    QBrush _textBrush;
    QPen _borderPen;
    QFont _typeface;
    double _smeterWidth = 0;
    double _dbSpacing = 0;
    double _s9Position = 0;
};
