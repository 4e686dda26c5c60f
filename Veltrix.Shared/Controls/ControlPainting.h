#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPen>

#include "SpectrumTypes.h"

// Drawing helpers the display controls share: their colours, pens, number formats and the
// rounded label that follows the pointer.
namespace ControlPainting {

// White smoke: the controls' light text and cursor colour.
inline const QColor Light = QColor(0xF5, 0xF5, 0xF5);

inline QColor FromArgb(quint32 argb) {
    return QColor::fromRgba(argb);
}

// Solid, flat caps, mitred joins (limit 10).
QPen PlainPen(const QColor& colour, qreal width = 1.0);

// Numbers follow the user's locale for the decimal separator but never group digits.
QLocale DisplayLocale();
// One or two decimals: 12.5 stays 12.5, 12.25 stays 12.25, 12 becomes 12.0.
QString FormatOneOrTwoDecimals(double value);
// As short as the value allows: 14200 or 14200.5.
QString FormatShortest(double value);

QFont FontOfSize(const QFont& typeface, double pixelSize);
// Text placed by its top-left corner.
void DrawText(QPainter& painter, const QFont& font, const QString& text, const QColor& colour,
              QPointF topLeft);

// The label beside the pointer at (x, y): text of size 10 in a rounded grey box, to the right of
// the pointer or, near the control's right edge, to its left.
void DrawCursorLabel(QPainter& painter, const QFont& typeface, const QString& text, int x, int y,
                     double controlWidth);

// The passband's fill from the top down to fillBottom: a grey gradient over the control's full
// height (brightest just below the top), at 0.95 opacity.
void FillPassband(QPainter& painter, const SpectrumFilterCoordinates& filter, double controlHeight,
                  double fillBottom);

// The passband's edge lines (lighter while the pointer is over an edge) and the tuned-frequency
// line. With independentEdgesAsLines the independent filter's edges are drawn in the line's colour
// and there is no frequency line; otherwise the independent filter has no edges.
void DrawPassbandLines(QPainter& painter, const SpectrumFilterCoordinates& filter, SpectrumFilter type,
                       double bottom, bool edgeHighlighted, const QColor& lineColour,
                       bool independentEdgesAsLines);

Qt::CursorShape CursorShape(SpectrumCursor cursor);

}  // namespace ControlPainting
