/*
 * Builds the 256-entry colour tables, either by packing a built-in table of bytes or by painting a
 * Qt gradient onto a one-row image and reading it back. Both ways end in the same opaque layout
 * with red in the lowest byte.
 */
#include "WaterfallPalette.h"

#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

WaterfallPaletteTable WaterfallPalette::GetPalette(int32_t type) {
    switch (static_cast<WaterfallPaletteType>(type)) {
        case WaterfallPaletteType::Ambrel:
            return MakePalette(WaterfallPaletteData::AmbPaletteData());
        case WaterfallPaletteType::RiroRud:
            return MakePalette(WaterfallPaletteData::FullDynPaletteData());
        case WaterfallPaletteType::Winrad:
            return MakePalette(WaterfallPaletteData::FullDyn2PaletteData());
        case WaterfallPaletteType::Rgb:
            return MakePalette(WaterfallPaletteData::RGBPaletteData());
        case WaterfallPaletteType::BlackWhite:
            return MakePalette(WaterfallPaletteData::BlackAndWhitePaletteData());
        case WaterfallPaletteType::Ridozoziv:
            return MakePalette(WaterfallPaletteData::RidozozivPaletteData());
        default:
            return MakePalette(WaterfallPaletteData::LogPaletteData());
    }
}

WaterfallPaletteTable WaterfallPalette::MakePalette(const WaterfallColourTable& table) {
    WaterfallPaletteTable palette{};
    for (size_t i = 1; i < palette.size(); ++i) {
        const auto& [r, g, b] = table[i];
        // Row 12 of the log table, red 0x02, green 0x06, blue 0x27, becomes 0xFF270602.
        palette[i] = 0xFF000000u | uint32_t{b} << 16 | uint32_t{g} << 8 | uint32_t{r};
    }
    return palette;
}

WaterfallPaletteTable WaterfallPalette::GenerateGradient(const QList<QColor>& colours) {
    QImage strip(256, 1, QImage::Format_RGB32);
    strip.fill(Qt::white);
    if (!colours.isEmpty()) {
        // Pixel centres sit half a pixel in: the first entry is exactly the first colour.
        QLinearGradient gradient(QPointF(0.5, 0), QPointF(255.5, 0));
        gradient.setSpread(QGradient::PadSpread);
        const auto n = static_cast<double>(colours.size());
        for (qsizetype k = 0; k < colours.size(); ++k) {
            // Four colours stand at 0, 0.25, 0.5 and 0.75. Entry x is sampled at x / 255, so
            // entries from 192 on hold the last colour.
            gradient.setColorAt(static_cast<double>(k) / n, colours[k]);
        }
        // The painter lives only inside this block, so painting has ended before the strip's
        // pixels are read.
        QPainter painter(&strip);
        painter.fillRect(strip.rect(), gradient);
    }
    WaterfallPaletteTable palette{};
    for (int x = 0; x < 256; ++x) {
        const QRgb pixel = strip.pixel(x, 0);
        // QRgb keeps red in bits 16-23, so red and blue change places here.
        palette[static_cast<size_t>(x)] = 0xFF000000u | static_cast<uint32_t>(qBlue(pixel)) << 16 |
                                          static_cast<uint32_t>(qGreen(pixel)) << 8 |
                                          static_cast<uint32_t>(qRed(pixel));
    }
    return palette;
}
