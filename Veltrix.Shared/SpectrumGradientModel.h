/*
 * Holds the gradient file's single list, which may be absent, with its storage and accessors
 * generated from one property list.
 */
#pragma once

#include <optional>
#include <vector>

#include "Veltrix.Shared/SpectrumGradientItemModel.h"

// The spectrum gradient file's document.
class SpectrumGradientModel {
public:
#define SPECTRUM_GRADIENT_MODEL_PROPERTIES(X) \
    X(std::optional<std::vector<SpectrumGradientItemModel>>, SpectrumGradients, std::nullopt)
    SPECTRUM_GRADIENT_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
