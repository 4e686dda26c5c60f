#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/CoreRadioServerParameters.h"
#include "server/IServerNetworkLayerClient.h"

// The transport under the server core: listens, presents each connection as an
// IServerNetworkLayerClient and carries out the decisions the core returns through its callbacks.
// The owner installs the callbacks before Start; only the housekeeping callback may stay unset.
class IServerNetworkLayer {
public:
    // The layer sets close to false before the call; the core sets it to have the connection closed.
    using MessageCallback =
        std::function<void(IServerNetworkLayerClient*, const uint8_t*, uint32_t, bool& close)>;
    // The layer sets accept to false before the call; the core sets it to keep the connection.
    using ConnectionCallback =
        std::function<void(IServerNetworkLayerClient*, bool& accept, bool preAuthorised)>;
    using DisconnectionCallback = std::function<void(IServerNetworkLayerClient*)>;
    using HighWaterMarkCallback = std::function<void(IServerNetworkLayerClient*)>;
    using HousekeepingCallback = std::function<void()>;

    virtual ~IServerNetworkLayer() = default;

    virtual bool Start(const std::string& address, uint16_t port) = 0;
    virtual void Stop() = 0;
    virtual void Wait() = 0;
    virtual void CloseConnection(IServerNetworkLayerClient* client) = 0;
    virtual bool Send(IServerNetworkLayerClient* client, const uint8_t* data, uint32_t length) = 0;
    virtual void SetServerParams(const CoreRadioServerParameters& parameters) {}

    MessageCallback messageCallback;
    ConnectionCallback connectionCallback;
    DisconnectionCallback disconnectionCallback;
    HighWaterMarkCallback highWaterMarkCallback;
    HousekeepingCallback housekeepingCallback;

protected:
    std::string _listenAddress;
    uint16_t _listenPort = 0;
};
