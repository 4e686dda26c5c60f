#pragma once

#include "INetworkServerCommand.h"
#include "NetworkServerCommand.h"

// Command 36: the main display's zoom level (scale 10^(0.15 x level)) and its centre offset.
class NetworkServerSetReceiverDisplayZoomCommand : public INetworkServerCommand {
public:
    static constexpr NetworkServerCommand kType = NetworkServerCommand::SetReceiverDisplayZoom;
    using INetworkServerCommand::INetworkServerCommand;
    NetworkServerSetReceiverDisplayZoomCommand() = default;

    bool parse() override;
    bool make() override;

    uint32_t receiverId = 0;
    uint32_t zoomLevel = 0;
    int64_t offset = 0;  // Hz
};
