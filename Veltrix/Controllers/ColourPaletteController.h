#pragma once

#include <string>
#include <vector>

#include "Veltrix/Controllers/IColourPaletteController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

// The built-in waterfall palettes and spectrum gradients, followed by those of the user's
// palettes.json and gradients.json in the settings folder. The files are read once, here, and
// never written; a file that fails part-way keeps what it gave before the failure, and an entry
// without colours never replaces one already there.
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

    // What the two files gave that was not used, one readable sentence each naming the file and
    // the entry; empty when both loaded whole (or are absent).
    const std::vector<std::string>& LoadNotices() const { return _loadNotices; }

private:
    std::string FilePath(const char* fileName) const;
    void LoadWaterfallPalettes();
    void LoadSpectrumGradients();
    void Note(const std::string& path, const std::string& what);

    IGlobalSettingsProvider& _globalSettings;
    NamedColourSchemes<WaterfallPaletteTable> _waterfallPalettes;
    NamedColourSchemes<SpectrumGradient> _spectrumGradients;
    std::vector<std::string> _loadNotices;
};
