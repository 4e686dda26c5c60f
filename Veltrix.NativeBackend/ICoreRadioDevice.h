#pragma once

// An open device of the engine, reached by its handle. The engine keeps the device; this proxy
// never deletes it.

#include "EngineProxy.h"

namespace veltrix::native {

class ICoreRadioDevice : public EngineProxy<ICoreRadioDevice> {
public:
    static constexpr const char* kClassName = "ICoreRadioDevice";

    ICoreRadioDevice(void* address, bool owns) : EngineProxy(address, false) {}

    // Never called: the proxy owns nothing.
    static void DeleteEngineObject(void*) {}
};

}  // namespace veltrix::native
