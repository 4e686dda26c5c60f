#pragma once

#include <cstdint>
#include <string>

// One networked front end as its multicast-DNS answers describe it.
struct CoreRadioDeviceDiscoveryItem {
    std::string hostName;  // the target of the unit's SRV record
    uint16_t port = 0;     // from the SRV record
    std::string ipv4Address;
    std::string ipv6Address;
    std::string serial;
};
