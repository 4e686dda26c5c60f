/*
 * Turns the palette control's Qt-typed interface into plain numbers and tables, by passing
 * built-in numbers through and unpacking each 0xRRGGBB value into a QColor before the gradient is
 * generated.
 */
#include "Veltrix/Controllers/WaterfallPaletteTables.h"

#include "WaterfallPalette.h"

namespace waterfall_palette_tables {

WaterfallPaletteTable BuiltIn(int32_t number) {
    return WaterfallPalette::GetPalette(number);
}

WaterfallPaletteTable FromColours(const std::vector<uint32_t>& rgbColours) {
    QList<QColor> colours;
    colours.reserve(static_cast<qsizetype>(rgbColours.size()));
    for (const uint32_t rgb : rgbColours) {
        colours.push_back(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
    return WaterfallPalette::GenerateGradient(colours);
}

}  // namespace waterfall_palette_tables
