#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Veltrix.Shared/SettingsJson.h"

// One module setting: a key such as "Recording.RecordType" and its value as text.
class ModuleSettingModel {
public:
#define MODULE_SETTING_MODEL_PROPERTIES(X)     \
    X(settings_json::Text, Key, std::string()) \
    X(settings_json::Text, Value, std::string())
    MODULE_SETTING_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    bool operator==(const ModuleSettingModel&) const = default;
    friend struct settings_json::Value<ModuleSettingModel>;
};

template <>
struct settings_json::Value<ModuleSettingModel> {
    static void Write(Writer& w, const ModuleSettingModel& model);
    static ModuleSettingModel Read(const Json& j, std::string_view name);
};

// The "module_settings" section: the modules' key/value settings in one list. Duplicate keys
// are kept as stored.
class ModuleSettingsModel {
public:
#define MODULE_SETTINGS_MODEL_PROPERTIES(X) \
    X(uint32_t, Version, 0)                 \
    X(std::optional<std::vector<ModuleSettingModel>>, ModuleSettings, std::nullopt)
    MODULE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    // Nothing instead of an error: the section is optional to every module.
    static std::optional<std::string> ToJson(const ModuleSettingsModel& model);
    // Nothing for null and for any text that cannot be read.
    static std::optional<ModuleSettingsModel> FromJson(std::string_view text);

    bool operator==(const ModuleSettingsModel&) const = default;
};
