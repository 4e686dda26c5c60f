#include "CoreRadioBackendSingleton.h"

#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"

namespace veltrix::native {

ICoreRadioBackend& CoreRadioBackendSingleton::Instance() {
    // Deliberately never deleted: engine threads may still call back while the process ends.
    static ICoreRadioBackend* const backend = new CoreRadioNativeBackendImpl(QtUiDispatcher::Factory());
    return *backend;
}

}  // namespace veltrix::native
