#pragma once

#include "Veltrix/Controllers/DisplayRouterController.h"

// The process's display router, made on first use.
class DisplayRouterControllerSingleton {
public:
    static DisplayRouterController& Instance();
};
