#pragma once

// The one backend of the process, made on first use (also when several threads ask at once) and
// never destroyed: the engine root lives as long as the program. A failure to load the engine
// reaches the caller of that first use.

#include "Veltrix.Shared/ICoreRadioBackend.h"

namespace veltrix::native {

class CoreRadioBackendSingleton {
public:
    static ICoreRadioBackend& Instance();
};

}  // namespace veltrix::native
