#pragma once

#include <array>
#include <cstdint>

// One colour table: 256 rows of red, green, blue, row i for level i.
using WaterfallColourTable = std::array<std::array<uint8_t, 3>, 256>;

// The seven built-in waterfall colour tables. Each is built once, on first use, from its listed
// rows (linear between them, rounded per channel) or, for the RGB table, from its rule.
class WaterfallPaletteData {
public:
    static const WaterfallColourTable& LogPaletteData();
    static const WaterfallColourTable& AmbPaletteData();
    static const WaterfallColourTable& FullDynPaletteData();
    static const WaterfallColourTable& FullDyn2PaletteData();
    static const WaterfallColourTable& RGBPaletteData();
    static const WaterfallColourTable& BlackAndWhitePaletteData();
    static const WaterfallColourTable& RidozozivPaletteData();
};
