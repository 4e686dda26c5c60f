#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// One stored remote server. The password is the credential used to log in to that server: it is
// kept in the settings file (owner-only) and must never be written to a log.
struct NetworkServerSourceConfig {
    uint16_t port = 0;
    std::string ip_address;
    std::string host_name;
    std::string display_name;
    std::string user_name;
    std::string password;
    bool tolvann = false;  // the server is a networked TolvanN front end

    bool operator==(const NetworkServerSourceConfig&) const = default;
};

// JSON form: {"ip_address", "port", "host_name", "display_name", "user_name", "password",
// "tolvann"} in that order.
void to_json(nlohmann::ordered_json& j, const NetworkServerSourceConfig& config);

// Sets only the fields whose member is present; a value that is not an object sets nothing. A
// member of the wrong JSON type raises the JSON library's type error.
void from_json(const nlohmann::ordered_json& j, NetworkServerSourceConfig& config);
