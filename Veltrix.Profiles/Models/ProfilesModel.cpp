/*
 * Turns the profile list into JSON text and back. Both directions expand the same property table,
 * so the keys written and the keys recognised cannot drift apart. ToJson hands each profile to
 * Write, and FromJson parses strictly and hands each list element to Read. A refused value leaves
 * as an exception before any document is returned.
 */
#include "Veltrix.Profiles/Models/ProfilesModel.h"

std::optional<std::string_view> DeviceTypeName(DeviceType type) {
    switch (type) {
        case DeviceType::IqDevice:
            return "IqDevice";
        case DeviceType::NetworkIqDevice:
            return "NetworkIqDevice";
        case DeviceType::NetworkAudioDevice:
            return "NetworkAudioDevice";
        case DeviceType::NetworkChannelIqDevice:
            return "NetworkChannelIqDevice";
    }
    // Reached for 0, the type of a new record, and for numbers above 4, since the switch has no
    // default.
    return std::nullopt;
}

void ProfilesModel::Write(settings_json::Writer& w, const ProfilesModel& model) {
    w.BeginObject();
    PROFILES_MODEL_PROPERTIES(VELTRIX_PROPERTY_WRITE)
    w.EndObject();
}

ProfilesModel ProfilesModel::Read(const settings_json::Json& j) {
    settings_json::RequireObject(j, "StoredProfiles");
    ProfilesModel model;
    for (const auto& [key, value] : j.items()) {
        PROFILES_MODEL_PROPERTIES(VELTRIX_PROPERTY_READ)
    }
    return model;
}

std::string JsonProfileModel::ToJson(const JsonProfileModel& document) {
    settings_json::Writer w(settings_json::StringForm::Ascii);
    w.BeginObject();
    w.Key("Version");
    w.Int(document.Version);
    w.Key("StoredProfiles");
    w.BeginArray();
    for (const auto& profile : document.StoredProfiles) {
        if (profile) {
            ProfilesModel::Write(w, *profile);
        }
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
}

std::optional<JsonProfileModel> JsonProfileModel::FromJson(std::string_view text) {
    const auto j = settings_json::ParseStrict(text);
    if (j.is_null()) {
        return std::nullopt;
    }
    settings_json::RequireObject(j, "");
    JsonProfileModel document;
    for (const auto& [key, value] : j.items()) {
        if (key == "Version") {
            document.Version = settings_json::Value<int32_t>::Read(value, "Version");
        } else if (key == "StoredProfiles") {
            if (value.is_null()) {
                // Null counts as an empty list, while any other value that is not an array is
                // refused.
                document.StoredProfiles.clear();
                continue;
            }
            if (!value.is_array()) {
                settings_json::Fail("expected an array", "StoredProfiles");
            }
            document.StoredProfiles.clear();
            for (const auto& element : value) {
                // Null elements are dropped, so a loaded list holds no null pointers and later
                // rows move up: [a, null, b] gives b row 1.
                if (element.is_null()) {
                    continue;
                }
                document.StoredProfiles.push_back(
                    std::make_shared<ProfilesModel>(ProfilesModel::Read(element)));
            }
        }
    }
    return document;
}
