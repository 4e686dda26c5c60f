/*
 * Turns the hardware state into JSON text and back through one property table, so a row added
 * there is written and read without a change here.
 */
#include "Veltrix/Models/HardwareSettingsModel.h"

std::string HardwareSettingsModel::ToJson(const HardwareSettingsModel& model) {
    settings_json::Writer w;
    w.BeginObject();
    HARDWARE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
    return w.Take();
}

std::optional<HardwareSettingsModel> HardwareSettingsModel::FromJson(std::string_view text) {
    const auto json = settings_json::ParseStrict(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    // Starts from the defaults, so members absent from the text keep them.
    HardwareSettingsModel model;
    for (const auto& [key, value] : settings_json::RequireObject(json, "device state").items()) {
        HARDWARE_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    return model;
}
