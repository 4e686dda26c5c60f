#pragma once

#include <cstdint>
#include <string>

// A network server that serves one device of a signal source to remote clients.
class ICoreRadioServer {
public:
    virtual ~ICoreRadioServer() = default;

    // Opens the device (id and option as in the device list) and listens on the port and address.
    virtual bool Open(const std::string& id, uint32_t option, uint16_t port, const std::string& address) = 0;
    virtual bool Initialise() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool Close() = 0;
};
