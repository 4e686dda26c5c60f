#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Veltrix.Shared/SettingsJson.h"

// Identity of a stored list; entries point at their list by it.
using FrequencyListId = std::array<uint8_t, 16>;

namespace frequency_list_id {
// A fresh random identifier.
FrequencyListId New();
// 36 characters, lower-case hexadecimal in groups of 8, 4, 4, 4 and 12.
std::string Format(const FrequencyListId& id);
// The 36-character form with hexadecimal digits in either case; nothing for any other text.
std::optional<FrequencyListId> Parse(std::string_view text);
}  // namespace frequency_list_id

// One stored channel. Records are shared by pointer between the list of all entries, the grid's
// view, the clipboard buffer and the selection, so an edit through one is seen by all.
struct StoredFrequencyModel {
    uint64_t FrequencyHz = 0;
    FrequencyListId ListId{};
    // Null is kept apart from empty: a file's null is written back as null.
    settings_json::Text Description = std::string();
    // Position in AM, USB, LSB, NFM, WFM, CW, SAM; other values are kept and mean AM.
    int32_t DemodulatorIndex = 0;
    // Selection-filter edges in Hz relative to FrequencyHz.
    int32_t FilterBandwidthLower = 0;
    int32_t FilterBandwidthUpper = 0;
    int32_t AntennaIndex = 0;
};
using StoredFrequencyRef = std::shared_ptr<StoredFrequencyModel>;

// One list, shown as a tab; the adder is the tab that makes a new list and holds no entries.
struct ListModel {
    FrequencyListId Id{};
    settings_json::Text Title = std::string();
    bool IsCloseable = false;
    bool IsAdder = false;
};
using ListRef = std::shared_ptr<ListModel>;

inline StoredFrequencyRef CopyOf(const StoredFrequencyModel& entry) {
    return std::make_shared<StoredFrequencyModel>(entry);
}
