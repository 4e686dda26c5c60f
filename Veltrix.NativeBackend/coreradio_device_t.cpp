/*
 * Each accessor forwards one field of an engine-side record to its flat stub, passing the address
 * held by the proxy base, so no field value is cached here. Text reads and writes are followed by
 * a check, because the stubs leave errors reported by the engine to the proxies; the number and
 * flag accessors make no such check.
 */
#include "coreradio_device_t.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

// The engine record is made before the base is constructed, so a failed library load throws from
// here with no proxy left to clean up.
coreradio_device_t::coreradio_device_t() : EngineProxy(B::new_coreradio_device_t(), true) {}

void coreradio_device_t::DeleteEngineObject(void* address) {
    B::delete_coreradio_device_t(address);
}

std::string coreradio_device_t::type() const {
    return CheckedText(B::coreradio_device_t_type_get(Address()));
}
void coreradio_device_t::set_type(Text value) {
    B::coreradio_device_t_type_set(Address(), value.c_str());
    // The engine's callback only leaves an error pending, so it must be collected here, before
    // another call is made.
    Checked();
}
CoreRadioDeviceType coreradio_device_t::deviceType() const {
    // The cast checks no range: a value outside 1 to 4 comes through matching no enumerator.
    return static_cast<CoreRadioDeviceType>(B::coreradio_device_t_deviceType_get(Address()));
}
void coreradio_device_t::set_deviceType(CoreRadioDeviceType value) {
    B::coreradio_device_t_deviceType_set(Address(), static_cast<uint32_t>(value));
}
std::string coreradio_device_t::displayName() const {
    return CheckedText(B::coreradio_device_t_displayName_get(Address()));
}
void coreradio_device_t::set_displayName(Text value) {
    B::coreradio_device_t_displayName_set(Address(), value.c_str());
    Checked();
}
std::string coreradio_device_t::id() const {
    return CheckedText(B::coreradio_device_t_id_get(Address()));
}
void coreradio_device_t::set_id(Text value) {
    B::coreradio_device_t_id_set(Address(), value.c_str());
    Checked();
}
uint32_t coreradio_device_t::breadcrum() const {
    return static_cast<uint32_t>(B::coreradio_device_t_breadcrum_get(Address()));
}
void coreradio_device_t::set_breadcrum(uint32_t value) {
    // The value crosses as signed: 4294967295 goes out as -1, and the getter turns -1 back into
    // 4294967295.
    B::coreradio_device_t_breadcrum_set(Address(), static_cast<int32_t>(value));
}
bool coreradio_device_t::hasSecondaryReceiver() const {
    return B::coreradio_device_t_hasSecondaryReceiver_get(Address()) != 0;
}
void coreradio_device_t::set_hasSecondaryReceiver(bool value) {
    B::coreradio_device_t_hasSecondaryReceiver_set(Address(), value ? 1 : 0);
}
bool coreradio_device_t::autoDiscovered() const {
    return B::coreradio_device_t_autoDiscovered_get(Address()) != 0;
}
void coreradio_device_t::set_autoDiscovered(bool value) {
    B::coreradio_device_t_autoDiscovered_set(Address(), value ? 1 : 0);
}
bool coreradio_device_t::tolvanN() const {
    return B::coreradio_device_t_tolvanN_get(Address()) != 0;
}
void coreradio_device_t::set_tolvanN(bool value) {
    B::coreradio_device_t_tolvanN_set(Address(), value ? 1 : 0);
}

}  // namespace veltrix::native
