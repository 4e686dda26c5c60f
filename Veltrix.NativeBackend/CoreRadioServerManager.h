#pragma once

// The front end of the engine's headless network server.

#include <cstdint>

#include "CoreRadioStringList.h"
#include "EngineProxy.h"

namespace veltrix::native {

class CoreRadio;

class CoreRadioServerManager : public EngineProxy<CoreRadioServerManager> {
public:
    static constexpr const char* kClassName = "CoreRadioServerManager";

    // A new server manager bound to the engine root, owned.
    explicit CoreRadioServerManager(const CoreRadio* coreRadio);
    CoreRadioServerManager(void* address, bool owns) : EngineProxy(address, owns) {}

    // Runs the server mode with args as its command line; returns when the server mode ends.
    void Execute(const CoreRadioStringList* args);
    static bool AttachOrCreateConsole(int32_t mode);

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
