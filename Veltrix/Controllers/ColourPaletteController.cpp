#include "Veltrix/Controllers/ColourPaletteController.h"

#include <QtCore/QLoggingCategory>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix.Shared/SpectrumGradientModel.h"
#include "Veltrix.Shared/WaterfallPaletteModel.h"
#include "Veltrix/Controllers/WaterfallPaletteTables.h"

namespace {

Q_LOGGING_CATEGORY(lcPalettes, "veltrix.palettes")

using settings_json::Json;

// A list of texts; a null entry reads as "", which no colour accepts, so the file stops there.
std::optional<std::vector<std::string>> ReadTexts(const Json& j, std::string_view name) {
    if (j.is_null()) {
        return std::nullopt;
    }
    if (!j.is_array()) {
        settings_json::Fail("expected an array", name);
    }
    std::vector<std::string> texts;
    for (const auto& e : j) {
        texts.push_back(settings_json::Value<settings_json::Text>::Read(e, name).value_or(std::string()));
    }
    return texts;
}

template <typename Item, typename ReadItem>
std::optional<std::vector<Item>> ReadItems(const Json& j, std::string_view name, ReadItem readItem) {
    if (j.is_null()) {
        return std::nullopt;
    }
    if (!j.is_array()) {
        settings_json::Fail("expected an array", name);
    }
    std::vector<Item> items;
    for (const auto& e : j) {
        items.push_back(readItem(e));
    }
    return items;
}

WaterfallPaletteItemModel ReadPaletteItem(const Json& j) {
    WaterfallPaletteItemModel item;
    if (j.is_null()) {
        return item;
    }
    for (const auto& [key, value] : settings_json::RequireObject(j, "Palettes").items()) {
        if (key == "Name") {
            item.SetName(settings_json::Value<settings_json::Text>::Read(value, key));
        } else if (key == "Colours") {
            item.SetColours(ReadTexts(value, key));
        }
    }
    return item;
}

SpectrumGradientItemModel ReadGradientItem(const Json& j) {
    SpectrumGradientItemModel item;
    if (j.is_null()) {
        return item;
    }
    for (const auto& [key, value] : settings_json::RequireObject(j, "SpectrumGradients").items()) {
        if (key == "Name") {
            item.SetName(settings_json::Value<settings_json::Text>::Read(value, key));
        } else if (key == "OutlineColour") {
            item.SetOutlineColour(settings_json::Value<settings_json::Text>::Read(value, key));
        } else if (key == "GradientColours") {
            item.SetGradientColours(ReadTexts(value, key));
        } else if (key == "GradientStops") {
            item.SetGradientStops(settings_json::Value<std::optional<std::vector<double>>>::Read(value, key));
        }
    }
    return item;
}

// Nothing for a file that does not exist; the whole text otherwise, without a byte-order mark.
std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        throw std::runtime_error("cannot read " + path);
    }
    std::string content = text.str();
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.erase(0, 3);
    }
    return content;
}

// Parses the document and hands its top-level object to `read`; nothing for null.
template <typename Model, typename Read>
std::optional<Model> ParseDocument(const std::string& text, const char* name, Read read) {
    const Json json = settings_json::ParseStrict(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    Model model;
    for (const auto& [key, value] : settings_json::RequireObject(json, name).items()) {
        read(model, key, value);
    }
    return model;
}

// Up to eight hexadecimal digits; every "#" is dropped first and white space may surround them.
uint32_t ParseColour(const settings_json::Text& text) {
    if (!text) {
        throw std::invalid_argument("a colour is missing");
    }
    std::string digits;
    for (const char c : *text) {
        if (c != '#') {
            digits.push_back(c);
        }
    }
    const auto first = digits.find_first_not_of(" \t\r\n\v\f");
    const auto last = digits.find_last_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) {
        throw std::invalid_argument("an empty colour");
    }
    uint64_t value = 0;
    for (size_t i = first; i <= last; ++i) {
        const char c = digits[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            throw std::invalid_argument("a colour with a character that is no hexadecimal digit: " + *text);
        }
        value = value * 16 + digit;
        if (value > 0xFFFFFFFFu) {
            throw std::invalid_argument("a colour wider than 32 bits: " + *text);
        }
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

ColourPaletteController::ColourPaletteController(IGlobalSettingsProvider& globalSettings)
    : _globalSettings(globalSettings) {
    static constexpr const char* kBuiltInPalettes[] = {"Radidavu", "Ambrel",     "RiroRud",  "Winrad",
                                                       "RGB",      "BlackWhite", "Ridozoziv"};
    for (int32_t number = 0; number < 7; ++number) {
        _waterfallPalettes.Put(kBuiltInPalettes[number], waterfall_palette_tables::BuiltIn(number));
    }

    auto gradient = [](std::vector<SpectrumGradient::SpectrumGradientStop> stops, uint32_t outline) {
        SpectrumGradient g;
        g.SetStops(std::move(stops));
        g.SetOutlineColour(outline);
        return g;
    };
    _spectrumGradients.Put("Default", gradient({{0xFF, 0x7C, 0x65, 0xA9, 0.0},
                                                {0xC8, 0x7C, 0x65, 0xA9, 0.2},
                                                {0xB4, 0x7C, 0x65, 0xA9, 0.3},
                                                {0xA0, 0x7C, 0x65, 0xA9, 0.4},
                                                {0x8C, 0x7C, 0x65, 0xA9, 0.85},
                                                {0x80, 0x00, 0x00, 0x00, 1.0}},
                                               0x9370DBFF));
    _spectrumGradients.Put(
        "Green", gradient({{0xFF, 0x00, 0x30, 0x00, 0.0}, {0x10, 0x00, 0xFF, 0x00, 1.0}}, 0x00FF00C0));
    _spectrumGradients.Put(
        "Red", gradient({{0xFF, 0x30, 0x00, 0x00, 0.0}, {0x10, 0xFF, 0x00, 0x00, 1.0}}, 0xFF0000C0));
    _spectrumGradients.Put(
        "Blue", gradient({{0xFF, 0x00, 0x00, 0x30, 0.0}, {0x10, 0x00, 0x00, 0xFF, 1.0}}, 0x0000FFC0));
    _spectrumGradients.Put(
        "Orange", gradient({{0xFF, 0xFF, 0xA4, 0x48, 0.0}, {0x10, 0xE6, 0x73, 0x00, 1.0}}, 0xFFA000C0));

    LoadWaterfallPalettes();
    LoadSpectrumGradients();
}

std::string ColourPaletteController::FilePath(const char* fileName) const {
    const std::string folder = _globalSettings.GetSettingsPath();
    if (folder.empty()) {
        return fileName;
    }
    return folder.ends_with('/') ? folder + fileName : folder + "/" + fileName;
}

// One guard per file: an error ends that file's loading where it happened, and what was taken
// before it stays. The user files are optional, so a failure is only logged.
void ColourPaletteController::LoadWaterfallPalettes() {
    try {
        const auto text = ReadTextFile(FilePath(WaterfallPalleteFile));
        if (!text) {
            return;
        }
        const auto model = ParseDocument<WaterfallPaletteModel>(
            *text, "palettes", [](WaterfallPaletteModel& m, const std::string& key, const Json& value) {
                if (key == "Palettes") {
                    m.SetPalettes(ReadItems<WaterfallPaletteItemModel>(value, key, ReadPaletteItem));
                }
            });
        if (!model) {
            return;
        }
        if (!model->Palettes()) {
            throw std::invalid_argument("the palette list is missing");
        }
        for (const auto& item : *model->Palettes()) {
            if (!item.Name()) {
                throw std::invalid_argument("a palette without a name");
            }
            if (!item.Colours()) {
                throw std::invalid_argument("a palette without colours: " + *item.Name());
            }
            std::vector<uint32_t> colours;
            for (const auto& colour : *item.Colours()) {
                colours.push_back(ParseColour(colour) & 0xFFFFFF);
            }
            _waterfallPalettes.Put(*item.Name(), waterfall_palette_tables::FromColours(colours));
        }
    } catch (const std::exception& e) {
        qCInfo(lcPalettes) << WaterfallPalleteFile << "was read only in part:" << e.what();
    }
}

void ColourPaletteController::LoadSpectrumGradients() {
    try {
        const auto text = ReadTextFile(FilePath(SpectrumGradientFile));
        if (!text) {
            return;
        }
        const auto model = ParseDocument<SpectrumGradientModel>(
            *text, "gradients", [](SpectrumGradientModel& m, const std::string& key, const Json& value) {
                if (key == "SpectrumGradients") {
                    m.SetSpectrumGradients(
                        ReadItems<SpectrumGradientItemModel>(value, key, ReadGradientItem));
                }
            });
        if (!model) {
            return;
        }
        if (!model->SpectrumGradients()) {
            throw std::invalid_argument("the gradient list is missing");
        }
        for (const auto& item : *model->SpectrumGradients()) {
            if (!item.GradientColours() || !item.GradientStops()) {
                throw std::invalid_argument("a gradient without colours or stops");
            }
            const auto& colours = *item.GradientColours();
            const auto& stops = *item.GradientStops();
            if (colours.size() != stops.size()) {
                continue;
            }
            if (!item.Name()) {
                throw std::invalid_argument("a gradient without a name");
            }
            SpectrumGradient gradient;
            for (size_t i = 0; i < colours.size(); ++i) {
                const uint32_t colour = ParseColour(colours[i]);
                const uint32_t outline = ParseColour(item.OutlineColour());
                gradient.Stops().emplace_back(
                    static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 24),
                    static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), stops[i]);
                gradient.SetOutlineColour(outline);
            }
            _spectrumGradients.Put(*item.Name(), std::move(gradient));
        }
    } catch (const std::exception& e) {
        qCInfo(lcPalettes) << SpectrumGradientFile << "was read only in part:" << e.what();
    }
}
