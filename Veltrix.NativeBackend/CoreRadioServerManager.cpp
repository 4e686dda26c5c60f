/*
 * Starts and runs the engine's server mode through a proxy built on the engine root. The
 * constructor and Execute test for a pending engine error after their calls.
 */
#include "CoreRadioServerManager.h"

#include "CoreRadio.h"
#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

CoreRadioServerManager::CoreRadioServerManager(const CoreRadio* coreRadio)
    : EngineProxy(Checked(B::new_CoreRadioServerManager(CoreRadio::getCPtr(coreRadio))), true) {}

void CoreRadioServerManager::DeleteEngineObject(void* address) {
    B::delete_CoreRadioServerManager(address);
}

void CoreRadioServerManager::Execute(const CoreRadioStringList* args) {
    B::CoreRadioServerManager_Execute(Address(), CoreRadioStringList::getCPtr(args));
    // Reached only once the server mode has ended, so an engine error surfaces then.
    Checked();
}

bool CoreRadioServerManager::AttachOrCreateConsole(int32_t mode) {
    return B::CoreRadioServerManager_AttachOrCreateConsole(mode) != 0;
}

}  // namespace veltrix::native
