/*
 * Holds the filter names and bandwidths, the user-defined bandwidth and the selected and default
 * entries as plain data. One property list names each value with its type and default, and the
 * declare macro expands it into the members that the constructor fills.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Veltrix.Shared/SettingsJson.h"

// The filter choices of one demodulator in the receiver pane. The pane's view model turns the
// names into its change-notifying list.
class FilterPreset {
public:
    // The lists and texts are taken by value and moved into the members, so a caller can hand over
    // temporaries without a copy.
    FilterPreset(std::vector<std::string> filterDisplayNames, std::vector<uint32_t> filterBandwidth,
                 uint32_t filterBandwidthUserDefined, settings_json::Text selectedFilterItem,
                 settings_json::Text defaultFilterItem)
        : FilterDisplayNames_(std::move(filterDisplayNames)),
          FilterBandwidth_(std::move(filterBandwidth)),
          FilterBandwidthUserDefined_(filterBandwidthUserDefined),
          SelectedFilterItem_(std::move(selectedFilterItem)),
          DefaultFilterItem_(std::move(defaultFilterItem)) {}

// Members are initialised in the order of this list, so keep the constructor's initialisers in the
// same order.
#define FILTER_PRESET_PROPERTIES(X)                          \
    X(std::vector<std::string>, FilterDisplayNames, {})      \
    X(std::vector<uint32_t>, FilterBandwidth, {})            \
    X(uint32_t, FilterBandwidthUserDefined, 0)               \
    X(settings_json::Text, SelectedFilterItem, std::nullopt) \
    X(settings_json::Text, DefaultFilterItem, std::nullopt)
    FILTER_PRESET_PROPERTIES(VELTRIX_PROPERTY_DECLARE)
};
