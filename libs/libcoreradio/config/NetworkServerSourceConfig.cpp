/*
 * Converts a server record to and from JSON: the shared address helpers handle the first four
 * members, then the login members and tolvann follow.
 */
#include "config/NetworkServerSourceConfig.h"

#include "config/ServerAddressJson.h"

using coreradio_config::Json;

void to_json(Json& j, const NetworkServerSourceConfig& config) {
    j = Json::object();
    coreradio_config::WriteServerAddress(j, config);
    j["user_name"] = config.user_name;
    j["password"] = config.password;
    j["tolvann"] = config.tolvann;
}

void from_json(const Json& j, NetworkServerSourceConfig& config) {
    if (!j.is_object()) {
        return;
    }
    coreradio_config::ReadServerAddress(j, config);
    // Fields are assigned one by one, so a type error here leaves the address fields already
    // changed.
    if (auto it = j.find("user_name"); it != j.end()) {
        coreradio_config::ReadString(*it, config.user_name);
    }
    if (auto it = j.find("password"); it != j.end()) {
        coreradio_config::ReadString(*it, config.password);
    }
    if (auto it = j.find("tolvann"); it != j.end()) {
        config.tolvann = coreradio_config::ReadBool(*it);
    }
}
