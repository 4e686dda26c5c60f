/*
 * Maps the fields of an engine-side server record to flat stubs, using the address held by the
 * proxy base. The text fields share one macro that pairs each store with an error check, while the
 * port and the flag pass straight through.
 */
#include "coreradio_server_t.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

coreradio_server_t::coreradio_server_t() : EngineProxy(B::new_coreradio_server_t(), true) {}

void coreradio_server_t::DeleteEngineObject(void* address) {
    B::delete_coreradio_server_t(address);
}

uint16_t coreradio_server_t::port() const {
    return B::coreradio_server_t_port_get(Address());
}
void coreradio_server_t::set_port(uint16_t value) {
    B::coreradio_server_t_port_set(Address(), value);
}

// Pasting builds the stub names, so a field must be spelled as in the binding table: ip_address
// gives coreradio_server_t_ip_address_get and coreradio_server_t_ip_address_set.
#define VELTRIX_SERVER_TEXT(field)                                          \
    std::string coreradio_server_t::field() const {                         \
        return CheckedText(B::coreradio_server_t_##field##_get(Address())); \
    }                                                                       \
    void coreradio_server_t::set_##field(Text value) {                      \
        B::coreradio_server_t_##field##_set(Address(), value.c_str());      \
        Checked();                                                          \
    }
// Each name listed needs both accessors declared in the class, or its expansion does not compile.
VELTRIX_SERVER_TEXT(ip_address)
VELTRIX_SERVER_TEXT(host_name)
VELTRIX_SERVER_TEXT(display_name)
VELTRIX_SERVER_TEXT(user_name)
VELTRIX_SERVER_TEXT(password)
#undef VELTRIX_SERVER_TEXT

bool coreradio_server_t::tolvann() const {
    return B::coreradio_server_t_tolvann_get(Address()) != 0;
}
void coreradio_server_t::set_tolvann(bool value) {
    B::coreradio_server_t_tolvann_set(Address(), value ? 1 : 0);
}

}  // namespace veltrix::native
