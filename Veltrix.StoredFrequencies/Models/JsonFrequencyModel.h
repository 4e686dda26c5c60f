#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Veltrix.StoredFrequencies/Models/StoredFrequencyModel.h"

// The document of frequencies.json. A missing or null collection is "not given": loading keeps
// what is in memory for it.
struct JsonFrequencyModel {
    uint32_t Version = 0;
    std::optional<std::vector<ListRef>> Lists;
    std::optional<std::vector<StoredFrequencyRef>> StoredFrequencies;

    // Indented, members in their fixed order, no final line feed. Throws SettingsJsonError for a
    // record that cannot be written (a null list or entry).
    static std::string ToJson(const JsonFrequencyModel& document);
    // Nothing for the literal null; throws SettingsJsonError for text that is not a valid
    // document (the reading is strict, so a damaged file fails as a whole).
    static std::optional<JsonFrequencyModel> FromJson(std::string_view utf8);
};

// Stored text files share one rule: a byte-order mark selects UTF-8, UTF-16 or UTF-32, text
// without one is UTF-8. Returns the text as UTF-8 without the mark; throws SettingsJsonError
// for bytes that are not valid in that encoding.
std::string DecodeStoredText(const QByteArray& bytes);
