#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The desktop program's last device state, in record form.
struct ApplicationStateConfig {
    std::string display_name;
    uint64_t device_center_frequency = 0;
    double device_sample_rate = 0.0;

    bool operator==(const ApplicationStateConfig&) const = default;
};

// JSON form: {"display_name", "device_center_frequency", "device_sample_rate"} in that order.
void to_json(nlohmann::ordered_json& j, const ApplicationStateConfig& config);
void from_json(const nlohmann::ordered_json& j, ApplicationStateConfig& config);
