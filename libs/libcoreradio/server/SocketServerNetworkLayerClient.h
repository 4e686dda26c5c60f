#pragma once

#include <memory>
#include <string>

#include "server/IServerNetworkLayerClient.h"

class SocketServerConnection;

// A TCP connection of the socket layer as the server core sees it.
class SocketServerNetworkLayerClient : public IServerNetworkLayerClient {
public:
    SocketServerNetworkLayerClient(IServerNetworkLayer* owner,
                                   std::shared_ptr<SocketServerConnection> connection);

    Type GetType() override { return TcpSocket; }
    // The peer's dotted address, a colon and its port.
    std::string GetRemoteAddress() override;
    bool Send(const uint8_t* data, uint32_t length) override;

    SocketServerConnection& GetConnection() const { return *_connection; }

private:
    std::shared_ptr<SocketServerConnection> _connection;
};
