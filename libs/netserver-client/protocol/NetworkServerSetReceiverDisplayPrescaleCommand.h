#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 45: main-display prescale on (offset and value) or off.
class NetworkServerSetReceiverDisplayPrescaleCommand : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::SetReceiverDisplayPrescale;
    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerSetReceiverDisplayPrescaleCommand() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    int64_t offset = 0;
    double value = 0.0;  // Q24.8 on the wire
    bool enabled = false;
};
