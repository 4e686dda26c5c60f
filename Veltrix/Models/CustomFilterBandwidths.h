#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Veltrix.Shared/ModelEnumerations.h"
#include "Veltrix.Shared/SettingsJson.h"

// Custom filter width per demodulator, in hertz, kept in insertion order (the order is stored).
class CustomFilterBandwidthMap {
public:
    using Entry = std::pair<Demodulator, uint32_t>;

    // Replaces the width of a demodulator already present in its place, else appends.
    void Set(Demodulator demodulator, uint32_t width);
    std::optional<uint32_t> Get(Demodulator demodulator) const;
    bool Remove(Demodulator demodulator);
    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    bool operator==(const CustomFilterBandwidthMap&) const = default;

private:
    std::vector<Entry> entries_;
};

using CustomFilterBandwidths = std::optional<CustomFilterBandwidthMap>;

// An object with a member per entry named after the demodulator ("USB"), or its number when it
// names none; an absent map is null.
template <>
struct settings_json::Value<CustomFilterBandwidths> {
    static void Write(Writer& w, const CustomFilterBandwidths& map);
    static CustomFilterBandwidths Read(const Json& j, std::string_view name);
};
