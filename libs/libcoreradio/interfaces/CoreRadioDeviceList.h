#pragma once

#include <cstdint>
#include <list>
#include <string>

// One entry of the device list that a source's Enumerate fills.
struct coreradio_device_t {
    std::string type;         // the source kind that opens it: "Tolvan", "NETWORK-Tolvan" or "FILE"
    uint32_t deviceType = 0;  // device type to open it with: 1 local IQ, 2 remote full IQ,
                              // 3 remote audio, 4 remote channel IQ
    std::string displayName;  // the name shown to the user
    std::string id;           // the id text passed to the source's Open
    int breadcrum = 0;        // the option to open it with (the hardware model code for hardware)
    bool hasSecondaryReceiver = false;
    bool autoDiscovered = false;  // found on the local network rather than in the stored servers
    bool tolvanN = false;         // a networked TolvanN front end
};

using CoreRadioDeviceList = std::list<coreradio_device_t>;
