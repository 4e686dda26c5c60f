#pragma once

#include <string>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 219: one RDS update of a receiver. Which fields travel depends on the update type:
// 0 reset, 1 PI code, 2 programme service name (exactly 8 characters), 3 radio text (exactly
// 64 characters and the A/B flag), 4 programme type name (at most 64 characters).
class NetworkServerRdsUpdateMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::RdsUpdate;
    static constexpr size_t kProgramServiceLength = 8;
    static constexpr size_t kRadioTextLength = 64;
    static constexpr size_t kProgramTypeMaxLength = 64;

    enum UpdateType : uint32_t { Reset = 0, PiCode = 1, ProgramService = 2, RadioText = 3, ProgramType = 4 };

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerRdsUpdateMessage() = default;

    bool parse() override;
    // False for an unknown type or a text of the wrong length for its type.
    bool make() override;

    uint32_t receiverId = 0;
    uint32_t updateType = Reset;
    uint32_t piCode = 0;
    std::string programService;
    std::string radioText;
    bool isAText = false;
    std::string programType;
};
