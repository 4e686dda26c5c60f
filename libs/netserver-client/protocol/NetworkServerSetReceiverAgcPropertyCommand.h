#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 41: one AGC or squelch property of a receiver, named by the selector (3 is unused).
class NetworkServerSetReceiverAgcPropertyCommand : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::SetReceiverAgcProperty;
    static constexpr size_t kSize = 40;

    enum Selector : uint32_t {
        AgcEnable = 1,
        AgcThreshold = 2,
        SquelchEnable = 4,
        SquelchThreshold = 5,
        AgcAttack = 6,
        AgcRelease = 7,
        AgcHold = 8,
    };

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerSetReceiverAgcPropertyCommand() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    uint32_t selector = 0;
    bool agcEnabled = false;
    uint32_t agcThreshold = 0;
    double holdTime = 0.0;     // whole on the wire
    double attackTime = 0.0;   // Q24.8 on the wire
    double releaseTime = 0.0;  // whole on the wire
    bool squelchEnabled = false;
    int32_t squelchThreshold = 0;
};
