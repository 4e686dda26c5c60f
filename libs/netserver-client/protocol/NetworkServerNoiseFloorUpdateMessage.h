#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 218: a receiver's noise floor and the companion value of its report.
class NetworkServerNoiseFloorUpdateMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::NoiseFloorUpdate;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerNoiseFloorUpdateMessage() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    uint32_t companion = 0;
    float noiseFloor = 0.0f;  // dB, integer part and thousandths on the wire
};
