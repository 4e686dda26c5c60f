#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 215: the device gain and the companion value of the device's gain report.
class NetworkServerGainMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::Gain;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerGainMessage() = default;

    bool parse() override;
    bool make() override;

    uint32_t reserved = 0;
    float gain = 0.0f;       // dB, Q24.8 on the wire
    double companion = 0.0;  // whole on the wire
};
