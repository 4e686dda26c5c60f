/*
 * Converts the module settings list to JSON text and back. The Value specialisation handles one
 * entry, and the table macros handle the outer object. A SettingsJsonError raised in an entry
 * travels up to the outer ToJson or FromJson, which turns it into an empty result.
 */
#include "Veltrix/Models/ModuleSettingsModel.h"

namespace settings_json {

void Value<ModuleSettingModel>::Write(Writer& w, const ModuleSettingModel& model) {
    w.BeginObject();
    MODULE_SETTING_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
}

ModuleSettingModel Value<ModuleSettingModel>::Read(const Json& j, std::string_view name) {
    ModuleSettingModel model;
    for (const auto& [key, value] : RequireObject(j, name).items()) {
        MODULE_SETTING_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    return model;
}

}  // namespace settings_json

std::optional<std::string> ModuleSettingsModel::ToJson(const ModuleSettingsModel& model) {
    try {
        settings_json::Writer w;
        w.BeginObject();
        MODULE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
        w.EndObject();
        return w.Take();
    } catch (const SettingsJsonError&) {
        // One entry that cannot be written costs the whole text, so an empty result does not mean
        // an empty list.
        return std::nullopt;
    }
}

std::optional<ModuleSettingsModel> ModuleSettingsModel::FromJson(std::string_view text) {
    try {
        const auto json = settings_json::ParseStrict(text);
        if (json.is_null()) {
            return std::nullopt;
        }
        ModuleSettingsModel model;
        for (const auto& [key, value] : settings_json::RequireObject(json, "module_settings").items()) {
            MODULE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
        }
        return model;
    } catch (const SettingsJsonError&) {
        // Likewise one unreadable entry drops the whole list. Other exceptions, such as
        // std::bad_alloc, still reach the caller.
        return std::nullopt;
    }
}
