#pragma once

#include <memory>

#include "Veltrix.Shared/SettingsJson.h"

// One audio AGC profile. Profiles are shared objects: every holder sees an in-place change at
// once, and only a write back through a setter announces it.
class AudioAgcProfileModel {
public:
    AudioAgcProfileModel(settings_json::Text name, float attack, float hold, float release)
        : Name_(std::move(name)), Attack_(attack), Hold_(hold), Release_(release) {}

#define AUDIO_AGC_PROFILE_MODEL_PROPERTIES(X)  \
    X(settings_json::Text, Name, std::nullopt) \
    X(float, Attack, 0.0f)                     \
    X(float, Hold, 0.0f)                       \
    X(float, Release, 0.0f)
    AUDIO_AGC_PROFILE_MODEL_PROPERTIES(VELTRIX_PROPERTY_DECLARE)

public:
    bool operator==(const AudioAgcProfileModel&) const = default;

    // The built-in profiles; each call makes a new object.
    static std::shared_ptr<AudioAgcProfileModel> Slow();
    static std::shared_ptr<AudioAgcProfileModel> Medium();
    static std::shared_ptr<AudioAgcProfileModel> Fast();

    friend struct settings_json::Value<std::shared_ptr<AudioAgcProfileModel>>;
};

// A profile is not built from defaults: the members found are handed to the constructor and a
// missing one passes an absent name or 0.
template <>
struct settings_json::Value<std::shared_ptr<AudioAgcProfileModel>> {
    static void Write(Writer& w, const std::shared_ptr<AudioAgcProfileModel>& model);
    static std::shared_ptr<AudioAgcProfileModel> Read(const Json& j, std::string_view name);
};
