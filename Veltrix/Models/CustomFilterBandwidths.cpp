/*
 * Keeps filter widths in a vector searched linearly and converts them to and from a JSON object.
 * Lookup stops at the first match, which relies on Set leaving at most one entry per demodulator;
 * reading fills the map through Set too.
 */
#include "Veltrix/Models/CustomFilterBandwidths.h"

#include <algorithm>
#include <string>

void CustomFilterBandwidthMap::Set(Demodulator demodulator, uint32_t width) {
    // Setting USB 2400, AM 8000, then USB 2700 leaves USB 2700 first and AM 8000 second.
    for (auto& entry : entries_) {
        if (entry.first == demodulator) {
            entry.second = width;
            return;
        }
    }
    entries_.emplace_back(demodulator, width);
}

std::optional<uint32_t> CustomFilterBandwidthMap::Get(Demodulator demodulator) const {
    for (const auto& entry : entries_) {
        if (entry.first == demodulator) {
            return entry.second;
        }
    }
    return std::nullopt;
}

bool CustomFilterBandwidthMap::Remove(Demodulator demodulator) {
    // The remaining entries keep their order; a demodulator removed and set again moves to the
    // end.
    return std::erase_if(entries_, [&](const Entry& e) { return e.first == demodulator; }) > 0;
}

namespace settings_json {

void Value<CustomFilterBandwidths>::Write(Writer& w, const CustomFilterBandwidths& map) {
    // An empty map is written as an empty object instead, so absent and empty stay distinct when
    // read back.
    if (!map) {
        w.Null();
        return;
    }
    w.BeginObject();
    for (const auto& [demodulator, width] : map->Entries()) {
        if (const auto name = DemodulatorName(demodulator)) {
            w.Key(*name);
        } else {
            w.Key(std::to_string(static_cast<int32_t>(demodulator)));
        }
        w.UInt(width);
    }
    w.EndObject();
}

CustomFilterBandwidths Value<CustomFilterBandwidths>::Read(const Json& j, std::string_view name) {
    if (j.is_null()) {
        return std::nullopt;
    }
    CustomFilterBandwidthMap map;
    for (const auto& [key, value] : RequireObject(j, name).items()) {
        const auto demodulator = ParseDemodulator(key);
        if (!demodulator) {
            Fail("\"" + key + "\" names no demodulator", name);
        }
        map.Set(*demodulator, Value<uint32_t>::Read(value, name));
    }
    return map;
}

}  // namespace settings_json
