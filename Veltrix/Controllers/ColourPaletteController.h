#pragma once

#include <string>

#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

// The built-in waterfall palettes and spectrum gradients, followed by those of the user's
// palettes.json and gradients.json in the settings folder. The files are read once, here, and
// never written; a file that fails part-way keeps what it gave before the failure.
class ColourPaletteController : public IColourPaletteController {
public:
    static constexpr const char* WaterfallPalleteFile = "palettes.json";
    static constexpr const char* SpectrumGradientFile = "gradients.json";

    explicit ColourPaletteController(IGlobalSettingsProvider& globalSettings);

    const NamedColourSchemes<WaterfallPaletteTable>& WaterfallPalettes() const override {
        return _waterfallPalettes;
    }
    const NamedColourSchemes<SpectrumGradient>& SpectrumGradients() const override {
        return _spectrumGradients;
    }
    std::string DefaultWaterfallPaletteKey() const override { return "RiroRud"; }
    std::string DefaultSpectrumGradientKey() const override { return "Default"; }

private:
    std::string FilePath(const char* fileName) const;
    void LoadWaterfallPalettes();
    void LoadSpectrumGradients();

    IGlobalSettingsProvider& _globalSettings;
    NamedColourSchemes<WaterfallPaletteTable> _waterfallPalettes;
    NamedColourSchemes<SpectrumGradient> _spectrumGradients;
};
