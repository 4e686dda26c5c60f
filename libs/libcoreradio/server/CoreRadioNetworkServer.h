#pragma once

#include <cstdint>
#include <string>

#include "interfaces/ICoreRadioSource.h"
#include "server/ICoreRadioServer.h"

// The network server over one signal source. This build has no network server: Open reports
// failure (false) and the server never runs. It does not own the source.
class CoreRadioNetworkServer : public ICoreRadioServer {
public:
    explicit CoreRadioNetworkServer(ICoreRadioSource* source);
    // Stops and closes the server; the source is left to its owner.
    ~CoreRadioNetworkServer() override;

    bool Open(const std::string& id, uint32_t option, uint16_t port, const std::string& address) override;
    bool Initialise() override;
    bool Start() override;
    bool Stop() override;
    bool Close() override;

    ICoreRadioSource* GetSource() const { return _source; }

private:
    ICoreRadioSource* _source;
};
