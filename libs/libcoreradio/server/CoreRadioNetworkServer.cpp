#include "server/CoreRadioNetworkServer.h"

CoreRadioNetworkServer::CoreRadioNetworkServer(ICoreRadioSource* source) : _source(source) {}

CoreRadioNetworkServer::~CoreRadioNetworkServer() {
    Stop();
    Close();
}

bool CoreRadioNetworkServer::Open(const std::string& id, uint32_t option, uint16_t port,
                                  const std::string& address) {
    // No network server in this build: nothing is opened.
    return false;
}

bool CoreRadioNetworkServer::Initialise() {
    return false;
}

bool CoreRadioNetworkServer::Start() {
    return false;
}

bool CoreRadioNetworkServer::Stop() {
    return true;
}

bool CoreRadioNetworkServer::Close() {
    return true;
}
