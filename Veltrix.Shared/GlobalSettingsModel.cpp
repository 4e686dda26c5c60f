/*
 * Turns the global settings into JSON text and back. Both directions expand the same property
 * list, so a property added there is written and read without a change here.
 */
#include "Veltrix.Shared/GlobalSettingsModel.h"

#include "Veltrix.Shared/UserDirectories.h"

// Overrides the null default that the property list gives for the recordings folder.
GlobalSettingsModel::GlobalSettingsModel() : RecordingFolder_(user_directories::DocumentsFolder()) {}

std::string GlobalSettingsModel::ToJson(const GlobalSettingsModel& model) {
    settings_json::Writer w;
    w.BeginObject();
    GLOBAL_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
    return w.Take();
}

std::optional<GlobalSettingsModel> GlobalSettingsModel::FromJson(std::string_view text) {
    const auto json = settings_json::ParseStrict(text);
    if (json.is_null()) {
        return std::nullopt;
    }
    // Starts from the defaults, so a key absent from the text keeps its default value.
    GlobalSettingsModel model;
    for (const auto& [key, value] : settings_json::RequireObject(json, "global_settings").items()) {
        GLOBAL_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    if (!model.AudioAgcSlowProfile_) {
        model.AudioAgcSlowProfile_ = AudioAgcProfileModel::Slow();
    }
    if (!model.AudioAgcMediumProfile_) {
        model.AudioAgcMediumProfile_ = AudioAgcProfileModel::Medium();
    }
    if (!model.AudioAgcFastProfile_) {
        model.AudioAgcFastProfile_ = AudioAgcProfileModel::Fast();
    }
    return model;
}
