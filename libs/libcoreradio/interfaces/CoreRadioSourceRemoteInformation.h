#pragma once

#include <cstdint>

// The remote server's information message, its four values in message order.
struct CoreRadioSourceRemoteInformation {
    uint32_t connectedClients = 0;  // clients connected to the server
    uint32_t queuePosition = 0;     // this session's position in the server's client queue
    uint32_t information1 = 0;
    int information2 = 0;
};
