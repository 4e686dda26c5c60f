/*
 * Draws a horizontal level bar with its scale. DrawSMeter derives the pixels per unit from the
 * current width on each paint, places the labels by it and then has FillSMeter paint the level, so
 * _dbSpacing, _s9Position and _smeterWidth must be set before that call. The outline comes last,
 * over the fill.
 */
#include "SMeterBar.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <algorithm>
#include <array>

namespace {

const std::array<const char*, 10> SMTicks = {"S", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const std::array<const char*, 6> DBTicks = {"+10", "+20", "+30", "+40", "+50", "+60"};

}  // namespace

SMeterBar::SMeterBar(QQuickItem* parent)
    : PowerMeasurement(parent),
      _textBrush(QColor::fromRgba(0xFFA9A9A9)),
      _borderPen(QColor::fromRgba(0xFF787878), 1.2),
      _typeface(QGuiApplication::font()) {
    _typeface.setPixelSize(static_cast<int>(TickFontSize));
}

void SMeterBar::DrawSMeter(QPainter& painter, float value, qint64 /*frequency*/) {
    const double w = width();
    const double h = height();
    _dbSpacing = (w - 2 * BarMargin) / Units;
    // Narrower than both margins: no bar at all.
    if (!(_dbSpacing > 0)) {
        return;
    }
    // Both are lengths from the bar's left end, not control coordinates; BarMargin is added when
    // drawing.
    _s9Position = S9Units * _dbSpacing;
    _smeterWidth = Units * _dbSpacing;
    const double top = h * 0.5 - 7.5 - 7;
    const double labelY = top + BarHeight + TickMargin;

    painter.setFont(_typeface);
    painter.setPen(_textBrush.color());
    const QFontMetricsF metrics(_typeface);
    const auto label = [&](const char* text, double point) {
        const QString s = QString::fromLatin1(text);
        painter.drawText(QPointF(point - metrics.horizontalAdvance(s) / 2, labelY + metrics.ascent()), s);
    };
    for (size_t k = 0; k < SMTicks.size(); ++k) {
        // S sits at unit 0 and 9 at unit 54, from where the dB labels go on: +10 is at 64 and +60
        // at 114.
        label(SMTicks[k], BarMargin + 6.0 * static_cast<double>(k) * _dbSpacing);
    }
    for (size_t k = 1; k <= DBTicks.size(); ++k) {
        label(DBTicks[k - 1], BarMargin + (S9Units + 10.0 * static_cast<double>(k)) * _dbSpacing);
    }

    FillSMeter(painter, value, top);
    painter.setPen(_borderPen);
    painter.setBrush(Qt::NoBrush);
    const QRectF outline(BarMargin, top - 1, _smeterWidth + 1, 16);
    painter.drawRoundedRect(outline, std::min(outline.width() / 2, static_cast<double>(CornerRadius)),
                            CornerRadius);
}

void SMeterBar::CreateGradients(double top) {
    const auto gradient = [&](QRgb colour) {
        // The colour fades to black over the first 7.5 pixels, and pad spread keeps the rest of
        // the 14-pixel bar black.
        QLinearGradient g(QPointF(0, top), QPointF(0, top + 7.5));
        g.setColorAt(0, QColor::fromRgba(colour));
        g.setColorAt(1, Qt::black);
        g.setSpread(QGradient::PadSpread);
        return QBrush(g);
    };
    _smBrush = gradient(0xFF06B406);
    _dbBrush = gradient(0xFFD70606);
    _gradientsCreated = true;
}

void SMeterBar::FillSMeter(QPainter& painter, float value, double top) {
    // A value of -3 gives 114 - 60 = 54 units, exactly S9; 0 or more fills the bar, and -5.7 or
    // less leaves it empty.
    const double fill = std::clamp(_dbSpacing * (Units + 20.0 * value), 0.0, _smeterWidth);
    if (!_gradientsCreated) {
        CreateGradients(top);
    }
    // Red only once the fill is more than one bar margin past S9.
    if (fill > _s9Position + BarMargin) {
        painter.fillRect(QRectF(BarMargin, top, _s9Position, 14), _smBrush);
        painter.fillRect(QRectF(BarMargin + _s9Position, top, fill - _s9Position, 14), _dbBrush);
    } else {
        painter.fillRect(QRectF(BarMargin, top, fill, 14), _smBrush);
    }
}
