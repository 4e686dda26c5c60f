#pragma once

#include <cstdint>
#include <string>

class IServerNetworkLayer;

// One connection of a server transport, as the server core sees it.
class IServerNetworkLayerClient {
public:
    enum Type : uint32_t {
        TcpSocket = 1,
        // The core gives a meaning to a second kind of connection; no transport here makes one.
        Kind2 = 2,
    };

    explicit IServerNetworkLayerClient(IServerNetworkLayer* owner) : _owner(owner) {}
    virtual ~IServerNetworkLayerClient() = default;

    IServerNetworkLayerClient(const IServerNetworkLayerClient&) = delete;
    IServerNetworkLayerClient& operator=(const IServerNetworkLayerClient&) = delete;

    virtual Type GetType() = 0;
    virtual std::string GetRemoteAddress() = 0;
    virtual IServerNetworkLayer* GetOwner() { return _owner; }
    // Queues the bytes for sending; callable from any thread.
    virtual bool Send(const uint8_t* data, uint32_t length) = 0;

protected:
    IServerNetworkLayer* _owner;
};
