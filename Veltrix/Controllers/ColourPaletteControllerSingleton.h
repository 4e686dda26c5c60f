#pragma once

#include "Veltrix/Controllers/ColourPaletteController.h"

// The process's palette controller, made on first use over the process's global settings (so
// the settings store must be set first).
class ColourPaletteControllerSingleton {
public:
    static ColourPaletteController& Instance();
};
