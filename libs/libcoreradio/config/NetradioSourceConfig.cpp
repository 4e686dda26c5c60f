/*
 * Converts a netradio record to and from JSON through the shared address helpers; reading a
 * non-object leaves the record unchanged.
 */
#include "config/NetradioSourceConfig.h"

#include "config/ServerAddressJson.h"

using coreradio_config::Json;

void to_json(Json& j, const NetradioSourceConfig& config) {
    j = Json::object();
    coreradio_config::WriteServerAddress(j, config);
}

void from_json(const Json& j, NetradioSourceConfig& config) {
    if (!j.is_object()) {
        return;
    }
    coreradio_config::ReadServerAddress(j, config);
}
