#pragma once

#include <string>
#include <vector>

#include "Veltrix.Shared/SettingsJson.h"

// One palette of the waterfall palette file: a name and its colours, one text each.
class WaterfallPaletteItemModel {
public:
#define WATERFALL_PALETTE_ITEM_MODEL_PROPERTIES(X) \
    X(settings_json::Text, Name, std::nullopt)     \
    X(std::optional<std::vector<std::string>>, Colours, std::nullopt)
    WATERFALL_PALETTE_ITEM_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
