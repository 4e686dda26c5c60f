#pragma once

// An open device of the engine, reached by its handle (see EngineObjectProxy).

#include <cstdint>

#include "EngineObjectProxy.h"
#include "ICoreRadioReceiver.h"

namespace veltrix::native {

class ICoreRadioDevice : public EngineObjectProxy<ICoreRadioDevice> {
public:
    static constexpr const char* kClassName = "ICoreRadioDevice";

    ICoreRadioDevice(void* address, bool /*owns: never*/) : EngineObjectProxy(address) {}

    // The receiver of that id, null when the device has none.
    ICoreRadioReceiver Receiver(uint64_t receiverId) const {
        return ICoreRadioReceiver(coreradiobackend::ICoreRadioDevice_GetReceiver(Address(), receiverId),
                                  false);
    }

#define PROXY_METHOD_ICoreRadioReceiver(Method)
#define PROXY_METHOD_ICoreRadioDevice(Method)                                     \
    template <typename... A>                                                      \
    auto Method(A... arguments) const {                                           \
        return Invoke(coreradiobackend::ICoreRadioDevice_##Method, arguments...); \
    }
#include "nativebackend/KestruneProxyMethods.inc"
#undef PROXY_METHOD_ICoreRadioDevice
#undef PROXY_METHOD_ICoreRadioReceiver
};

}  // namespace veltrix::native
