#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Shared/SettingsJson.h"

// One gradient of the spectrum gradient file: colours as RRGGBBAA texts and a position for each.
class SpectrumGradientItemModel {
public:
#define SPECTRUM_GRADIENT_ITEM_MODEL_PROPERTIES(X)                            \
    X(settings_json::Text, Name, std::nullopt)                                \
    X(settings_json::Text, OutlineColour, std::nullopt)                       \
    X(std::optional<std::vector<std::string>>, GradientColours, std::nullopt) \
    X(std::optional<std::vector<double>>, GradientStops, std::nullopt)
    SPECTRUM_GRADIENT_ITEM_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
