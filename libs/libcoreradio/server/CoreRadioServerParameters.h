#pragma once

#include <cstdint>
#include <string>

// The settings of one headless server: where it listens, the device settings it applies, how many
// clients it takes and what they may do. The defaults are the server's own.
struct CoreRadioServerParameters {
    uint16_t port = 50000;
    uint16_t webSocketPort = 9001;
    double sampleRate = 2000000.0;
    uint64_t centerFrequency = 100000000;
    std::string ipAddress = "0.0.0.0";
    uint32_t maxClients = 0;            // 0: no limit
    uint32_t maxReceivers = 0;          // receivers of all sessions together; 0: what the machine's cores run
    uint32_t maxClientsPerAddress = 0;  // sessions one source address may hold; 0: half the client limit
    bool biasTEnable = false;
    bool hdrEnable = false;
    uint32_t antenna = 0;
    bool rfNotchEnable = false;
    bool dabNotchEnable = false;
    uint32_t ifGr = 40;  // dB
    uint32_t lnaState = 0;
    bool agcEnable = true;
    bool exclusive = false;            // the server keeps hardware control from every client
    int32_t setPoint = -30;            // dBFS
    uint32_t ifAgcAttack = 500;        // ms
    uint32_t ifAgcDecay = 500;         // ms
    uint32_t ifAgcDecayDelay = 200;    // ms
    uint32_t ifAgcDecayThreshold = 5;  // dB
    double ppmCorrection = 0.0;
    bool allowWfm = true;
    bool allowWfmStereo = true;
    bool allowRds = true;
    bool allowFullIq = true;
    bool allowChannelIq = true;
    bool allowAudio = true;
    bool enableIdleSessionLimit = false;
    bool enableSessionLimit = false;
    uint32_t idleSessionLimit = 0;  // minutes
    uint32_t sessionLimit = 0;      // minutes
    bool allowVirtualReceivers = true;
    bool requireAuthentication = false;
    uint32_t webIaruRegion = 1;
};
