/*
 * Draws the passband, its lines and the pointer's label on a painter the caller owns, and supplies
 * the pens, fonts and number texts for them. The drawing functions do not save the painter's
 * state: font, pen and brush stay as last set, and FillPassband leaves the opacity at 1.0 whatever
 * it was before.
 */
#include "ControlPainting.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <algorithm>
#include <cmath>

namespace ControlPainting {

QPen PlainPen(const QColor& colour, qreal width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QLocale DisplayLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString FormatOneOrTwoDecimals(double value) {
    QString text = DisplayLocale().toString(value, 'f', 2);
    if (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    return text;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads 0.3.
QString FormatShortest(double value) {
    return DisplayLocale().toString(value, 'g', 15);
}

QFont FontOfSize(const QFont& typeface, double pixelSize) {
    QFont font = typeface;
    // Qt takes whole pixel sizes above 0 only, so 49.5 becomes 50 and anything below 1 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

void DrawText(QPainter& painter, const QFont& font, const QString& text, const QColor& colour,
              QPointF topLeft) {
    painter.setFont(font);
    painter.setPen(colour);
    // QPainter places text by its baseline, hence the ascent added to the top.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

void DrawCursorLabel(QPainter& painter, const QFont& typeface, const QString& text, int x, int y,
                     double controlWidth) {
    const QFont font = FontOfSize(typeface, 10);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    // On the right the box ends at x + 32 + textWidth, so the test keeps 8 pixels spare. With x
    // 300, text 60.4 wide and a control of 390, 400.4 is too far: the offset becomes -80 and the
    // text starts at 220.
    const double offset = x + 40 + textWidth > controlWidth ? -(std::floor(textWidth) + 20) : 20;
    const QRectF box(x + offset - 8, y - 2, textWidth + 20, textHeight + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromArgb(0x50646464));
    painter.drawRoundedRect(box, std::min(box.width() / 2, 10.0), std::min(box.height() / 2, 10.0));
    DrawText(painter, font, text, Light, QPointF(x + offset, y));
}

void FillPassband(QPainter& painter, const SpectrumFilterCoordinates& filter, double controlHeight,
                  double fillBottom) {
    static constexpr quint32 steps[] = {0x20CCCCCC, 0x50888888, 0x20888888,
                                        0x20888888, 0x20888888, 0x20888888};
    constexpr int count = std::size(steps);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, controlHeight));
    // Spreads the six stops evenly from 0 to 1 in steps of 0.2, so the most opaque one lies a
    // fifth of the way down.
    for (int i = 0; i < count; ++i) {
        gradient.setColorAt(static_cast<double>(i) / (count - 1), FromArgb(steps[i]));
    }
    painter.setOpacity(0.95);
    painter.fillRect(QRectF(filter.left, 0, filter.width, fillBottom), QBrush(gradient));
    painter.setOpacity(1.0);
}

void DrawPassbandLines(QPainter& painter, const SpectrumFilterCoordinates& filter, SpectrumFilter type,
                       double bottom, bool edgeHighlighted, const QColor& lineColour,
                       bool independentEdgesAsLines) {
    const QPen line = PlainPen(lineColour);
    const QPen edge = PlainPen(edgeHighlighted ? FromArgb(0xFFA9A9A9) : FromArgb(0xFF2F4F4F));
    const auto vertical = [&](const QPen& pen, double x) {
        painter.setPen(pen);
        painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
    };
    switch (type) {
        // The break still reaches the frequency line below the switch; only the return leaves it
        // out.
        case SpectrumFilter::INDEPENDENT:
            if (independentEdgesAsLines) {
                vertical(line, filter.left);
                vertical(line, filter.right);
                return;
            }
            break;
        case SpectrumFilter::DSB:
            vertical(edge, filter.left);
            vertical(edge, filter.right);
            break;
        case SpectrumFilter::USB:
            vertical(edge, filter.right);
            break;
        case SpectrumFilter::LSB:
            vertical(edge, filter.left);
            break;
    }
    vertical(line, filter.frequencyLine);
}

Qt::CursorShape CursorShape(SpectrumCursor cursor) {
    switch (cursor) {
        case SpectrumCursor::HorizontalResize:
            return Qt::SizeHorCursor;
        case SpectrumCursor::Move:
            return Qt::SizeAllCursor;
        case SpectrumCursor::Hand:
            return Qt::PointingHandCursor;
        case SpectrumCursor::Arrow:
            break;
    }
    return Qt::ArrowCursor;
}

}  // namespace ControlPainting
