#pragma once

#include <cstdint>
#include <vector>

#include "Veltrix/Controllers/IColourPaletteController.h"

// The waterfall control's palette tables without its toolkit types, so the controllers stay
// free of them.
namespace waterfall_palette_tables {

// Built-in palette by number (0 Radidavu .. 6 Ridozoziv).
WaterfallPaletteTable BuiltIn(int32_t number);
// Colours 0xRRGGBB spread over the 256 levels in their order.
WaterfallPaletteTable FromColours(const std::vector<uint32_t>& rgbColours);

}  // namespace waterfall_palette_tables
