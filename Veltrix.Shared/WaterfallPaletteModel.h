/*
 * Holds the palette file's single list, which may be absent, with its storage and accessors
 * generated from one property list.
 */
#pragma once

#include <optional>
#include <vector>

#include "Veltrix.Shared/WaterfallPaletteItemModel.h"

// The waterfall palette file's document.
class WaterfallPaletteModel {
public:
#define WATERFALL_PALETTE_MODEL_PROPERTIES(X) \
    X(std::optional<std::vector<WaterfallPaletteItemModel>>, Palettes, std::nullopt)
    WATERFALL_PALETTE_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
