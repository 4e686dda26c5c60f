#pragma once

// The JSON fields that every stored server entry starts with ("netradio_sources" and the network
// servers alike): "ip_address", "port", "host_name" and "display_name", in that order. Config is
// any record with the members of those names.

#include "config/CoreRadioConfigJsonValues.h"

namespace coreradio_config {

template <typename Config>
void WriteServerAddress(Json& j, const Config& config) {
    j["ip_address"] = config.ip_address;
    j["port"] = config.port;
    j["host_name"] = config.host_name;
    j["display_name"] = config.display_name;
}

// Sets only the fields whose member is present in the object j; a member of the wrong JSON type
// raises the JSON library's type error.
template <typename Config>
void ReadServerAddress(const Json& j, Config& config) {
    if (auto it = j.find("ip_address"); it != j.end()) {
        ReadString(*it, config.ip_address);
    }
    if (auto it = j.find("port"); it != j.end()) {
        config.port = ReadPort(*it);
    }
    if (auto it = j.find("host_name"); it != j.end()) {
        ReadString(*it, config.host_name);
    }
    if (auto it = j.find("display_name"); it != j.end()) {
        ReadString(*it, config.display_name);
    }
}

}  // namespace coreradio_config
