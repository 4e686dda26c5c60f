/*
 * Holds one ColourPaletteController, built over the process's settings at first call and shared
 * afterwards.
 */
#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"

#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"

ColourPaletteController& ColourPaletteControllerSingleton::Instance() {
    static ColourPaletteController controller(GlobalSettingsProviderSingleton::Instance());
    return controller;
}
