/*
 * Fills two named stores, waterfall palettes and spectrum gradients, first with built-in entries
 * and then from two JSON files in the settings folder. Each file goes through the same path: a
 * size-limited read, a strict parse, a model of optional fields, then a check and conversion entry
 * by entry before it is put in the store. Problems don't leave the load methods as exceptions of
 * the standard kind; they become notices, logged and kept in a list. The built-in entries must go
 * in first, because file entries are compared with them by name and may replace them.
 */
#include "Veltrix/Controllers/ColourPaletteController.h"

#include <QtCore/QLoggingCategory>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "Veltrix.Shared/JsonFileStore.h"
#include "Veltrix.Shared/SettingsJson.h"
#include "Veltrix.Shared/SpectrumGradientModel.h"
#include "Veltrix.Shared/WaterfallPaletteModel.h"
#include "Veltrix/Controllers/WaterfallPaletteTables.h"

namespace {

// The category name lets Qt's logging rules turn these warnings on or off apart from other output.
Q_LOGGING_CATEGORY(lcPalettes, "veltrix.palettes")

using settings_json::Json;

// A list of texts; a null entry reads as "", which no colour accepts, so the file stops there.
std::optional<std::vector<std::string>> ReadTexts(const Json& j, std::string_view name) {
    // A null list stays distinct from an empty one here, but the loaders treat both as having no
    // colours.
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
    // The difference between null and [] matters to the loaders: a null "Palettes" gives the
    // notice that the list is missing, while an empty list loads nothing and raises no notice.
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

// A null entry gives an item without a name rather than an error here. The loader then stops at it
// and can report its number in the list, which this function doesn't know. Keys other than the two
// below are skipped.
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

// Fields left out of the JSON stay unset, and the loader decides what each gap means: no name or
// no outline ends the file's loading, while no colours and no stops passes over this gradient
// alone.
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

// Far beyond any palette or gradient file a person writes (a palette of 256 colours is a few
// kilobytes): a larger file is refused before it is read into memory.
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

// Why a file or an entry was not taken, worded for the user: the file's own parts are named by
// the caller.
class FileProblem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Kilobytes are rounded up, so a file of 1 byte reads "1 KB" and not "0 KB"; from 1,048,576 bytes
// on, the text changes to megabytes with one decimal, so 1,572,864 bytes read "1.5 MB".
std::string SizeText(std::uintmax_t bytes) {
    char text[32];
    if (bytes >= 1024 * 1024) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.0f KB", std::ceil(static_cast<double>(bytes) / 1024.0));
    }
    return text;
}

// Nothing for a file that does not exist; the whole text otherwise, without a byte-order mark.
std::optional<std::string> ReadTextFile(const std::string& path) {
    auto read = JsonFileStore(path, kMaxFileBytes).Read();
    using Problem = JsonFileStore::Problem;
    // Problems are dealt with before the status and the bytes are looked at, so the code below the
    // switch runs only for a read without a problem.
    switch (read.problem) {
        case Problem::None:
            break;
        case Problem::NotAFile:
            throw FileProblem("it is not a file; it was not read");
        case Problem::TooLarge:
            // A size of 0 gives no figure worth showing, so the wording after this block names the
            // limit alone.
            if (read.size > 0) {
                throw FileProblem("it is " + SizeText(read.size) + ", more than the " +
                                  SizeText(kMaxFileBytes) + " such a file may hold; it was not read");
            }
            throw FileProblem("it is more than the " + SizeText(kMaxFileBytes) +
                              " such a file may hold; it was not read");
        case Problem::CannotOpen:
            throw FileProblem("it cannot be opened (" + read.systemError + "); it was not read");
        case Problem::CannotRead:
            throw FileProblem("it cannot be read; it was not read");
    }
    // A missing file is a normal case: the loaders return without a notice and the built-in
    // entries remain. A file that exists but is empty still returns a string and goes on to the
    // parser.
    if (read.status == JsonFileStore::ReadStatus::Missing) {
        return std::nullopt;
    }
    std::string content = std::move(read.bytes);
    // The mark's three bytes go before parsing, so they don't shift the columns reported for the
    // first line.
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.erase(0, 3);
    }
    return content;
}

// The line and column (from 1) of a byte offset in the text.
std::string Position(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Finds where a text stops being JSON without building the document (a hostile text may nest
// deeper than a document can be taken apart again).
struct ErrorPlace : nlohmann::json_sax<Json> {
    // Stays 0 unless parse_error runs. The other handlers return true, which tells the parser to
    // go on, and store nothing, so memory doesn't grow with a document tree.
    size_t byte = 0;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        // Returning false ends the parse, so the place kept is that of the first error.
        byte = position;
        return false;
    }
};

// The strict parse, its failure told by place rather than in the parser's words.
Json ParseFileText(const std::string& text) {
    try {
        return settings_json::ParseStrict(text);
    } catch (const SettingsJsonError& e) {
        ErrorPlace place;
        // The last two arguments demand that the whole text be one JSON value and that comments
        // count as errors. The text must be the same string that the strict parse was given, or
        // the position would not fit it.
        if (Json::sax_parse(text, &place, nlohmann::detail::input_format_t::json, true, false)) {
            // Well-formed, refused for its depth.
            throw FileProblem(std::string("it cannot be used (") + e.what() + "); nothing of it was used");
        }
        // The parser counts the offending byte from 1.
        throw FileProblem("it is not valid JSON at " + Position(text, place.byte > 0 ? place.byte - 1 : 0) +
                          " (comments and trailing commas are not allowed); nothing of it was used");
    }
}

// Parses the document and hands its top-level object to `read`; nothing for null.
template <typename Model, typename Read>
std::optional<Model> ParseDocument(const std::string& text, const char* name, Read read) {
    const Json json = ParseFileText(text);
    // A file holding just null is treated like a missing one: the loaders return without a notice.
    if (json.is_null()) {
        return std::nullopt;
    }
    Model model;
    for (const auto& [key, value] : settings_json::RequireObject(json, name).items()) {
        // The callback picks the keys it knows, and others pass without effect. Key and value
        // refer into the local document, which is gone after the return, so the model has to hold
        // copies.
        read(model, key, value);
    }
    return model;
}

// Up to eight hexadecimal digits; every "#" is dropped first and white space may surround them.
uint32_t ParseColour(const settings_json::Text& text) {
    if (!text) {
        throw std::invalid_argument("a colour that is missing");
    }
    std::string digits;
    for (const char c : *text) {
        if (c != '#') {
            digits.push_back(c);
        }
    }
    // Trimming comes after the "#" signs are gone, so " #FF " and "# FF" both give 255. White
    // space between digits isn't trimmed and is refused in the loop below.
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
            throw std::invalid_argument("the colour \"" + *text + "\", which is not a hexadecimal number");
        }
        value = value * 16 + digit;
        // Testing after each digit keeps the 64-bit value from overflowing, since it is at most
        // 0xFFFFFFFF before the next multiplication by 16. The test is on the value: "100000000"
        // is refused at its ninth digit, while "000000001" gives 1.
        if (value > 0xFFFFFFFFu) {
            throw std::invalid_argument("the colour \"" + *text + "\", which has more than eight digits");
        }
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

ColourPaletteController::ColourPaletteController(IGlobalSettingsProvider& globalSettings)
    : _globalSettings(globalSettings) {
    static constexpr const char* kBuiltInPalettes[] = {"Radidavu", "Ambrel",     "RiroRud",  "Winrad",
                                                       "RGB",      "BlackWhite", "Ridozoziv"};
    // The position in the name list is also the number passed to BuiltIn, so reordering the names
    // would attach them to other tables. The bound of 7 has to match the length of the list.
    for (int32_t number = 0; number < 7; ++number) {
        _waterfallPalettes.Put(kBuiltInPalettes[number], waterfall_palette_tables::BuiltIn(number));
    }

    // Stops are written as alpha, red, green, blue and a position from 0 to 1, whereas the outline
    // is one number with alpha in its lowest byte: 0x00FF00C0 is pure green with alpha 0xC0.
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

// With no settings folder the bare file name is returned, which is then resolved against the
// working directory. A slash is added only where the folder lacks one, so "/a" and "/a/" lead to
// the same path.
std::string ColourPaletteController::FilePath(const char* fileName) const {
    const std::string folder = _globalSettings.GetSettingsPath();
    if (folder.empty()) {
        return fileName;
    }
    return folder.ends_with('/') ? folder + fileName : folder + "/" + fileName;
}

// Adds the path in front and the full stop behind, so callers pass a text without closing
// punctuation. The log line has to come before the list takes the notice, because the move empties
// it.
void ColourPaletteController::Note(const std::string& path, const std::string& what) {
    std::string notice = path + ": " + what + ".";
    // Standard error too: a notice shown once in the window is gone after it is dismissed.
    qCWarning(lcPalettes).noquote() << QString::fromStdString(notice);
    _loadNotices.push_back(std::move(notice));
}

namespace {

// The words for an entry that was left out: one of that name already there (a built-in one or
// an earlier entry) stays in use.
std::string Ignored(bool known, const char* kind) {
    return known ? std::string("it was ignored and the ") + kind + " already of that name stays in use"
                 : std::string("it was ignored");
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

// One guard per file: an error ends that file's loading where it happened, and what was taken
// before it stays. An entry without colours is passed over (it would replace a palette with an
// all-white one). Each problem becomes one readable notice.
void ColourPaletteController::LoadWaterfallPalettes() {
    const std::string path = FilePath(WaterfallPalleteFile);
    size_t index = 0;
    std::string current;
    try {
        const auto text = ReadTextFile(path);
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
            throw FileProblem("it has no \"Palettes\" list; nothing of it was used");
        }
        for (const auto& item : *model->Palettes()) {
            // Counted before any check, so the notice numbers palettes from 1 and entries passed
            // over count too.
            ++index;
            if (!item.Name()) {
                throw FileProblem("palette " + std::to_string(index) +
                                  " has no \"Name\"; it and the palettes after it were not used");
            }
            current = *item.Name();
            if (!item.Colours() || item.Colours()->empty()) {
                Note(path, "the palette " + Quoted(current) + " has no colours; " +
                               Ignored(_waterfallPalettes.Find(current) != nullptr, "palette"));
                // Only this entry is lost; the loop goes on with the next. A missing name or a bad
                // colour throws instead and ends the file.
                continue;
            }
            // Colours gather in a local list, and the store is touched only after all of them
            // parse. A bad third colour therefore leaves no palette of two behind.
            std::vector<uint32_t> colours;
            for (const auto& colour : *item.Colours()) {
                try {
                    // Keeps the low 24 bits, so "FF102030" and "102030" give the same colour,
                    // 0x102030.
                    colours.push_back(ParseColour(colour) & 0xFFFFFF);
                } catch (const std::invalid_argument& e) {
                    // Rewrapped as a FileProblem because the general handler below would say that
                    // nothing of the file was used, although palettes before this one are already
                    // in the store.
                    throw FileProblem("the palette " + Quoted(current) + " has " + e.what() +
                                      "; it and the palettes after it were not used");
                }
            }
            _waterfallPalettes.Put(current, waterfall_palette_tables::FromColours(colours));
        }
    } catch (const FileProblem& e) {
        Note(path, e.what());
    } catch (const std::exception& e) {
        // The model is complete before the loop's first Put, so an exception from parsing or
        // building it leaves the stored palettes as they were.
        Note(path, std::string("it cannot be used (") + e.what() + "); nothing of it was used");
    }
}

void ColourPaletteController::LoadSpectrumGradients() {
    const std::string path = FilePath(SpectrumGradientFile);
    size_t index = 0;
    try {
        const auto text = ReadTextFile(path);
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
            throw FileProblem("it has no \"SpectrumGradients\" list; nothing of it was used");
        }
        for (const auto& item : *model->SpectrumGradients()) {
            ++index;
            if (!item.Name()) {
                throw FileProblem("gradient " + std::to_string(index) +
                                  " has no \"Name\"; it and the gradients after it were not used");
            }
            const std::string name = *item.Name();
            // Looked up before anything is put, so it tells whether a built-in gradient or an
            // earlier entry of the file holds the name. Both notices below use it.
            const bool known = _spectrumGradients.Find(name) != nullptr;
            // A missing list and an empty one both count as 0, so the two checks below need no
            // separate test for unset fields.
            const size_t colourCount = item.GradientColours() ? item.GradientColours()->size() : 0;
            const size_t stopCount = item.GradientStops() ? item.GradientStops()->size() : 0;
            if (colourCount == 0 && stopCount == 0) {
                Note(path, "the gradient " + Quoted(name) + " has no colours; " + Ignored(known, "gradient"));
                continue;
            }
            // Colours and stops are paired by index, so three colours with two stops can't be
            // matched and the entry is passed over. This also catches a gradient with only one of
            // the two lists.
            if (colourCount != stopCount) {
                Note(path, "the gradient " + Quoted(name) + " has " + std::to_string(colourCount) +
                               " colours but " + std::to_string(stopCount) + " stops; " +
                               Ignored(known, "gradient"));
                continue;
            }
            // Both lists are certain to be set here: the counts are equal and not zero, and an
            // unset list would have counted as 0.
            const auto& colours = *item.GradientColours();
            const auto& stops = *item.GradientStops();
            SpectrumGradient gradient;
            try {
                // The outline is required: a missing one makes ParseColour throw, which ends the
                // loading of this file, while the gradients before it stay.
                const uint32_t outline = ParseColour(item.OutlineColour());
                for (size_t i = 0; i < colours.size(); ++i) {
                    const uint32_t colour = ParseColour(colours[i]);
                    // The file writes a colour as red, green, blue, alpha, but a stop takes alpha
                    // first. "7C65A9C8" thus becomes alpha C8, red 7C, green 65, blue A9. Digits
                    // are aligned to the right, so the last two are the alpha however many are
                    // given.
                    gradient.Stops().emplace_back(
                        static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 24),
                        static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), stops[i]);
                }
                gradient.SetOutlineColour(outline);
            } catch (const std::invalid_argument& e) {
                throw FileProblem("the gradient " + Quoted(name) + " has " + e.what() +
                                  "; it and the gradients after it were not used");
            }
            // Reached only when the outline and all colours have parsed, so a gradient already
            // stored under this name is not touched by a faulty entry.
            _spectrumGradients.Put(name, std::move(gradient));
        }
    } catch (const FileProblem& e) {
        Note(path, e.what());
    } catch (const std::exception& e) {
        Note(path, std::string("it cannot be used (") + e.what() + "); nothing of it was used");
    }
}
