/*
 * Makes the three built-in profiles and converts a shared profile to and from JSON. Write and Read
 * expand the same property list, so what one stores the other looks for.
 */
#include "Veltrix.Shared/AudioAgcProfileModel.h"

std::shared_ptr<AudioAgcProfileModel> AudioAgcProfileModel::Slow() {
    return std::make_shared<AudioAgcProfileModel>("Slow", 10.1f, 0.0f, 4000.0f);
}

std::shared_ptr<AudioAgcProfileModel> AudioAgcProfileModel::Medium() {
    return std::make_shared<AudioAgcProfileModel>("Medium", 10.1f, 0.0f, 2200.0f);
}

std::shared_ptr<AudioAgcProfileModel> AudioAgcProfileModel::Fast() {
    // The only built-in profile with a hold other than 0; the numbers are attack, hold and
    // release, in that order.
    return std::make_shared<AudioAgcProfileModel>("Fast", 10.1f, 496.0f, 603.0f);
}

namespace settings_json {

void Value<std::shared_ptr<AudioAgcProfileModel>>::Write(Writer& w,
                                                         const std::shared_ptr<AudioAgcProfileModel>& ptr) {
    if (!ptr) {
        w.Null();
        return;
    }
    const AudioAgcProfileModel& model = *ptr;
    w.BeginObject();
    AUDIO_AGC_PROFILE_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
}

std::shared_ptr<AudioAgcProfileModel> Value<std::shared_ptr<AudioAgcProfileModel>>::Read(
    const Json& j, std::string_view name) {
    // Mirrors Write, which stores an empty pointer as null.
    if (j.is_null()) {
        return nullptr;
    }
    AudioAgcProfileModel model(std::nullopt, 0.0f, 0.0f, 0.0f);
    for (const auto& [key, value] : RequireObject(j, name).items()) {
        AUDIO_AGC_PROFILE_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    // Each read makes a new object, so holders that shared one profile when it was written no
    // longer share it after loading.
    return std::make_shared<AudioAgcProfileModel>(std::move(model));
}

}  // namespace settings_json
