/*
 * Declares a typed handle to a server record held by the engine, either newly made or wrapped from
 * an address. Setters write one field at a time, so a group of changes is not applied as a unit.
 */
#pragma once

// One stored remote server.

#include <cstdint>
#include <string>

#include "EngineProxy.h"

namespace veltrix::native {

class coreradio_server_t : public EngineProxy<coreradio_server_t> {
public:
    static constexpr const char* kClassName = "coreradio_server_t";

    // A new empty record, owned.
    coreradio_server_t();
    coreradio_server_t(void* address, bool owns) : EngineProxy(address, owns) {}

    uint16_t port() const;
    void set_port(uint16_t value);
    std::string ip_address() const;
    void set_ip_address(Text value);
    std::string host_name() const;
    void set_host_name(Text value);
    std::string display_name() const;
    void set_display_name(Text value);
    std::string user_name() const;
    void set_user_name(Text value);
    std::string password() const;
    void set_password(Text value);
    bool tolvann() const;
    void set_tolvann(bool value);

    // Static and given only the raw address, so it needs no proxy object to run.
    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
