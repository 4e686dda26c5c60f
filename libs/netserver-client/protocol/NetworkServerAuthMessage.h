#pragma once

#include <vector>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 51: the authenticity challenge, the client's time and 256 random bytes to be signed.
class NetworkServerAuthMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::AuthRequest;
    static constexpr size_t kChallengeSize = 256;
    static constexpr size_t kSize = 8 + kChallengeSize;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerAuthMessage() = default;

    bool parse() override;
    // False unless the challenge has exactly 256 bytes.
    bool make() override;

    uint64_t time = 0;  // ms since the epoch
    std::vector<uint8_t> challenge;
};
