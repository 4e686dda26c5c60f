#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Shared/AudioAgcProfileModel.h"
#include "Veltrix.Shared/IARU.h"
#include "Veltrix.Shared/SettingsJson.h"

// The "global_settings" section: what applies to the whole program.
class GlobalSettingsModel {
public:
    // Every default; the recordings folder is looked up anew each time.
    GlobalSettingsModel();

#define GLOBAL_SETTINGS_MODEL_PROPERTIES(X)                                                         \
    X(IARU::Region, IARURegion, IARU::Region::None)                                                 \
    X(settings_json::Text, RecordingFolder, std::nullopt)                                           \
    X(bool, RdsStandardIsRbds, false)                                                               \
    X(bool, DeviceDiscoveryEnabled, true)                                                           \
    X(bool, ShowSidebarDeviceControls, false)                                                       \
    X(std::shared_ptr<AudioAgcProfileModel>, AudioAgcSlowProfile, AudioAgcProfileModel::Slow())     \
    X(std::shared_ptr<AudioAgcProfileModel>, AudioAgcMediumProfile, AudioAgcProfileModel::Medium()) \
    X(std::shared_ptr<AudioAgcProfileModel>, AudioAgcFastProfile, AudioAgcProfileModel::Fast())
    GLOBAL_SETTINGS_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    static std::string ToJson(const GlobalSettingsModel& model);
    // Nothing for the literal null; throws SettingsJsonError for text that breaks the reading
    // rules. A profile stored as null keeps its built-in profile, since every user of the
    // profiles expects all three.
    static std::optional<GlobalSettingsModel> FromJson(std::string_view text);
};
