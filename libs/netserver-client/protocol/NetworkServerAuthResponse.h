#pragma once

#include <string>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 52: the challenge's time echoed and the Base64 signature of its bytes (no terminator).
class NetworkServerAuthResponse : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::AuthResponse;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerAuthResponse() = default;

    bool parse() override;
    bool make() override;

    uint64_t time = 0;
    std::string signature;
};
