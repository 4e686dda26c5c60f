#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 223: the server's information record as the protocol carries it.
class NetworkServerInformationMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::Information;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerInformationMessage() = default;

    bool parse() override;
    bool make() override;

    uint32_t connectedClients = 0;
    uint32_t queuePosition = 0;  // this session's place in the server's client queue, from 0
    uint32_t secondField = 0;
    int32_t thirdField = 0;
};
