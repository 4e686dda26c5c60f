#pragma once

#include <string>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 58: the user name (at most 16 bytes travel) and the login hash, never the password.
class NetworkServerLoginCommand : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::Login;
    static constexpr size_t kUserNameSize = 16;
    static constexpr size_t kHashSize = 64;
    static constexpr size_t kSize = kUserNameSize + kHashSize;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerLoginCommand() = default;

    bool parse() override;
    bool make() override;

    std::string userName;
    std::string hash;
};
