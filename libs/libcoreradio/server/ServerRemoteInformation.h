#pragma once

#include <cstdint>

// The server's information record as message 223 carries it: the first word is the number of
// connected clients; the other words are kept as they were set.
struct ServerRemoteInformation {
    uint32_t connectedClients = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
};
