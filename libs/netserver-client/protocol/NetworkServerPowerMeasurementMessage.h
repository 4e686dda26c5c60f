#pragma once

#include <array>

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Message 213: a receiver's three power-measurement values in their report order.
class NetworkServerPowerMeasurementMessage : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::PowerMeasurement;

    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerPowerMeasurementMessage() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    std::array<float, 3> values{};  // Q24.8 on the wire
};
