/*
 * Declares a typed handle to a device record that lives in the engine. Getters return text by
 * value, so a string already read does not change with later writes to the record.
 */
#pragma once

// One entry of the engine's device list: something that can be opened.

#include <cstdint>
#include <string>

#include "EngineProxy.h"

namespace veltrix::native {

// These values cross to the engine as plain numbers, so renumbering one changes what is stored. No
// enumerator is 0, so a zero matches none of them.
enum class CoreRadioDeviceType : int32_t {
    IqDevice = 1,
    NetworkIqDevice = 2,
    NetworkAudioDevice = 3,
    NetworkChannelIqDevice = 4,
};

class coreradio_device_t : public EngineProxy<coreradio_device_t> {
public:
    static constexpr const char* kClassName = "coreradio_device_t";

    // A new empty record, owned.
    coreradio_device_t();
    // Wraps a record that already exists; no engine call is made here.
    coreradio_device_t(void* address, bool owns) : EngineProxy(address, owns) {}

    std::string type() const;
    void set_type(Text value);
    CoreRadioDeviceType deviceType() const;
    void set_deviceType(CoreRadioDeviceType value);
    std::string displayName() const;
    void set_displayName(Text value);
    std::string id() const;
    void set_id(Text value);
    uint32_t breadcrum() const;
    void set_breadcrum(uint32_t value);
    bool hasSecondaryReceiver() const;
    void set_hasSecondaryReceiver(bool value);
    bool autoDiscovered() const;
    void set_autoDiscovered(bool value);
    bool tolvanN() const;
    void set_tolvanN(bool value);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
