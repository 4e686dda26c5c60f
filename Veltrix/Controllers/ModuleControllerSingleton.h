#pragma once

#include "Veltrix/Controllers/ModuleController.h"

// The process's module host, made on first use over the process's settings store, global
// settings, display router, AGC profiles and palettes (the settings store must be set first).
class ModuleControllerSingleton {
public:
    static ModuleController& Instance();
};
