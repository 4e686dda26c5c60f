/*
 * Passes the core's address and send calls on to one connection, whose object stays alive at least
 * as long as this client, which shares ownership of it.
 */
#include "server/SocketServerNetworkLayerClient.h"

#include <utility>

#include "server/SocketServerConnection.h"

SocketServerNetworkLayerClient::SocketServerNetworkLayerClient(
    IServerNetworkLayer* owner, std::shared_ptr<SocketServerConnection> connection)
    : IServerNetworkLayerClient(owner), _connection(std::move(connection)) {}

std::string SocketServerNetworkLayerClient::GetRemoteAddress() {
    return _connection->GetRemoteAddress();
}

bool SocketServerNetworkLayerClient::Send(const uint8_t* data, uint32_t length) {
    return _connection->Send(data, length);
}
