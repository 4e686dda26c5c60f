#include "config/NetworkServerSourceConfig.h"

#include "config/CoreRadioConfigJsonValues.h"

using coreradio_config::Json;

void to_json(Json& j, const NetworkServerSourceConfig& config) {
    j = Json::object();
    j["ip_address"] = config.ip_address;
    j["port"] = config.port;
    j["host_name"] = config.host_name;
    j["display_name"] = config.display_name;
    j["user_name"] = config.user_name;
    j["password"] = config.password;
    j["tolvann"] = config.tolvann;
}

void from_json(const Json& j, NetworkServerSourceConfig& config) {
    if (!j.is_object()) {
        return;
    }
    if (auto it = j.find("ip_address"); it != j.end()) {
        coreradio_config::ReadString(*it, config.ip_address);
    }
    if (auto it = j.find("port"); it != j.end()) {
        config.port = coreradio_config::ReadPort(*it);
    }
    if (auto it = j.find("host_name"); it != j.end()) {
        coreradio_config::ReadString(*it, config.host_name);
    }
    if (auto it = j.find("display_name"); it != j.end()) {
        coreradio_config::ReadString(*it, config.display_name);
    }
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
