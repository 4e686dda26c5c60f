/*
 * Turns each receiver entry of the shared method list into a forwarding method that goes through
 * Invoke, so a null address throws before the engine is entered and a refused argument is raised
 * afterwards.
 */
#pragma once

// A receiver of an open device (see EngineObjectProxy).

#include "EngineObjectProxy.h"

namespace veltrix::native {

class ICoreRadioReceiver : public EngineObjectProxy<ICoreRadioReceiver> {
public:
    static constexpr const char* kClassName = "ICoreRadioReceiver";

    ICoreRadioReceiver(void* address, bool /*owns: never*/) : EngineObjectProxy(address) {}

// The included list names entries of both classes; defining this macro empty drops the device
// entries here.
#define PROXY_METHOD_ICoreRadioDevice(Method)
#define PROXY_METHOD_ICoreRadioReceiver(Method)                                     \
    template <typename... A>                                                        \
    auto Method(A... arguments) const {                                             \
        return Invoke(coreradiobackend::ICoreRadioReceiver_##Method, arguments...); \
    }
#include "nativebackend/KestruneProxyMethods.inc"
#undef PROXY_METHOD_ICoreRadioDevice
#undef PROXY_METHOD_ICoreRadioReceiver
};

}  // namespace veltrix::native
