/*
 * Converts the device state record to and from JSON; on reading, a value that is not an object or
 * lacks a key leaves the affected fields as the caller had them.
 */
#include "config/ApplicationStateConfig.h"

#include "config/CoreRadioConfigJsonValues.h"

using coreradio_config::Json;

void to_json(Json& j, const ApplicationStateConfig& config) {
    // Discards whatever j held; the ordered JSON type then keeps the keys as inserted.
    j = Json::object();
    j["display_name"] = config.display_name;
    j["device_center_frequency"] = config.device_center_frequency;
    j["device_sample_rate"] = config.device_sample_rate;
}

void from_json(const Json& j, ApplicationStateConfig& config) {
    if (!j.is_object()) {
        return;
    }
    if (auto it = j.find("display_name"); it != j.end()) {
        coreradio_config::ReadString(*it, config.display_name);
    }
    if (auto it = j.find("device_center_frequency"); it != j.end()) {
        config.device_center_frequency = coreradio_config::ReadUnsigned64(*it);
    }
    if (auto it = j.find("device_sample_rate"); it != j.end()) {
        config.device_sample_rate = coreradio_config::ReadDouble(*it);
    }
}
