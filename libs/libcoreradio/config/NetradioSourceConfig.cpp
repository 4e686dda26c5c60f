#include "config/NetradioSourceConfig.h"

#include "config/CoreRadioConfigJsonValues.h"

using coreradio_config::Json;

void to_json(Json& j, const NetradioSourceConfig& config) {
    j = Json::object();
    j["ip_address"] = config.ip_address;
    j["port"] = config.port;
    j["host_name"] = config.host_name;
    j["display_name"] = config.display_name;
}

void from_json(const Json& j, NetradioSourceConfig& config) {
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
}
