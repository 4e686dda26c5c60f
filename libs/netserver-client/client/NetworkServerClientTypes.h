#pragma once

#include <cstdint>
#include <string>

// What the protocol client hands its owner from the server's messages. Each record lives only for
// the callback it is passed to.

// From Hello (201).
struct NetworkServerHello_t {
    double sampleRate = 0.0;
    uint64_t centerFrequency = 0;
    bool exclusiveControl = false;
    bool rfNotch = false;
    bool dabNotch = false;
    bool hdrMode = false;
    bool biasT = false;
    bool refClockOutput = false;
    uint32_t antenna = 0;
    bool agcEnable = false;
    uint32_t lnaState = 0;
    uint32_t gainReduction = 0;  // dB
    uint32_t displayFftRate = 0;
    uint32_t displayFftSize = 0;
    int32_t setPoint = 0;  // dBFS
    uint32_t ifAgcAttack = 0;
    uint32_t ifAgcDecay = 0;
    uint32_t ifAgcDecayDelay = 0;
    uint32_t ifAgcDecayThreshold = 0;
    bool hasBiasT = false;
    bool hasRefClockOutput = false;
    bool hasDabNotch = false;
    bool hasRfNotch = false;
    bool supportsHdr = false;
    uint8_t hardwareModel = 0;
    bool wfmAllowed = false;
    bool wfmStereoAllowed = false;
    bool rdsAllowed = false;
    bool fullIqAllowed = false;
    bool channelIqAllowed = false;
    bool audioAllowed = false;
    uint32_t sessionLimitMinutes = 0;  // 0: no limit
    uint32_t idleLimitMinutes = 0;     // 0: no limit
    bool virtualReceiversAllowed = false;
    uint32_t reserved = 0;
    bool loginRequired = false;
    std::string nonce;
};

// From Update (202). The flags come in another order than in the Hello record.
struct NetworkServerUpdate_t {
    double sampleRate = 0.0;
    uint64_t centerFrequency = 0;
    bool exclusiveControl = false;
    bool rfNotch = false;
    bool dabNotch = false;
    bool refClockOutput = false;
    bool hdrMode = false;
    bool biasT = false;
    uint32_t antenna = 0;
    bool agcEnable = false;
    uint32_t lnaState = 0;
    uint32_t gainReduction = 0;
    uint32_t displayFftRate = 0;
    uint32_t displayFftSize = 0;
    int32_t setPoint = 0;
    uint32_t ifAgcAttack = 0;
    uint32_t ifAgcDecay = 0;
    uint32_t ifAgcDecayDelay = 0;
    uint32_t ifAgcDecayThreshold = 0;
};

// From an RDS update (219); fields its type does not carry are 0, false or empty.
struct NetworkServerRdsUpdate_t {
    uint32_t updateType = 0;  // 0 reset, 1 PI code, 2 programme service, 3 radio text, 4 programme type
    uint32_t piCode = 0;
    std::string programService;
    std::string radioText;
    bool isAText = false;
    std::string programType;
};

// From the server information message (223), in message order.
struct NetworkServerInformationUpdate_t {
    uint32_t connectedClients = 0;
    uint32_t queuePosition = 0;
    uint32_t secondField = 0;
    int32_t thirdField = 0;
};
