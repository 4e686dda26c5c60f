#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// One entry of the "netradio_sources" section.
struct NetradioSourceConfig {
    uint16_t port = 0;
    std::string ip_address;
    std::string host_name;
    std::string display_name;

    bool operator==(const NetradioSourceConfig&) const = default;
};

// JSON form: {"ip_address", "port", "host_name", "display_name"} in that order.
void to_json(nlohmann::ordered_json& j, const NetradioSourceConfig& config);
void from_json(const nlohmann::ordered_json& j, NetradioSourceConfig& config);
