#include "Veltrix/Controllers/DisplayRouterControllerSingleton.h"

DisplayRouterController& DisplayRouterControllerSingleton::Instance() {
    // Never destroyed: engine threads may still pass rows while the process ends.
    static auto* router = new DisplayRouterController();
    return *router;
}
