#pragma once

#include <cstdint>

// What the server tells every client about itself (message 223): the number of connected
// clients, which the server core keeps current, and three words its owner sets.
struct ServerRemoteInformation {
    uint32_t connectedClients = 0;
    uint32_t information1 = 0;
    uint32_t information2 = 0;
    uint32_t information3 = 0;
};
