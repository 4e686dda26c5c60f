#pragma once

#include <cstdint>

// Statistics of the link to a remote server.
struct CoreRadioSourceNetworkStatistics {
    uint64_t receivedRate = 0;   // kilobits (1024 bits) per second
    uint32_t roundTripTime = 0;  // milliseconds
};
