#pragma once

#include <nlohmann/json.hpp>

// Told about every whole-document replacement of the settings store, with the JSON Patch
// (RFC 6902) that turned the old document into the new one. Runs with the store locked: it must
// not call back into the store.
class ICoreRadioCommonConfigChangeListener {
public:
    virtual ~ICoreRadioCommonConfigChangeListener() = default;
    virtual void OnConfigChanged(const nlohmann::ordered_json& patch) = 0;
};
