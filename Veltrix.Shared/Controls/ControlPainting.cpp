#include "ControlPainting.h"

#include <QtGui/QFontMetricsF>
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

QString FormatShortest(double value) {
    return DisplayLocale().toString(value, 'g', 15);
}

QFont FontOfSize(const QFont& typeface, double pixelSize) {
    QFont font = typeface;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

void DrawText(QPainter& painter, const QFont& font, const QString& text, const QColor& colour,
              QPointF topLeft) {
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

void DrawCursorLabel(QPainter& painter, const QFont& typeface, const QString& text, int x, int y,
                     double controlWidth) {
    const QFont font = FontOfSize(typeface, 10);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    const double offset = x + 40 + textWidth > controlWidth ? -(std::floor(textWidth) + 20) : 20;
    const QRectF box(x + offset - 8, y - 2, textWidth + 20, textHeight + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FromArgb(0x50646464));
    painter.drawRoundedRect(box, std::min(box.width() / 2, 10.0), std::min(box.height() / 2, 10.0));
    DrawText(painter, font, text, Light, QPointF(x + offset, y));
}

}  // namespace ControlPainting
