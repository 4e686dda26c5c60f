#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 202: the device state after a change.
class NetworkServerUpdateMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::Update;
    static constexpr size_t kSize = 60;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerUpdateMessage() = default;

    bool parse() override;
    bool make() override;

    uint64_t centerFrequency = 0;  // Hz
    double sampleRate = 0.0;       // whole on the wire
    bool agcEnabled = false;
    uint32_t gainReduction = 0;  // dB, byte value
    uint32_t lnaState = 0;       // byte value
    uint32_t antenna = 0;        // byte value
    uint32_t stateFlags = 0;     // NetworkServerHelloMessage::StateFlag bits
    uint32_t displayFftRate = 0;
    uint32_t displayFftSize = 0;
    int32_t setPoint = 0;  // dBFS
    uint32_t ifAgcAttack = 0;
    uint32_t ifAgcDecay = 0;
    uint32_t ifAgcDecayDelay = 0;
    uint32_t ifAgcDecayThreshold = 0;
};
