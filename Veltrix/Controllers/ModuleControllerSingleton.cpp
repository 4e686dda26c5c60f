#include "Veltrix/Controllers/ModuleControllerSingleton.h"

#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"
#include "Veltrix/Controllers/DisplayRouterControllerSingleton.h"
#include "Veltrix/Models/AudioAgcProfilesControllerSingleton.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"

ModuleController& ModuleControllerSingleton::Instance() {
    // Never destroyed: its final save would run after the store it writes to may be gone. The
    // main window saves the module settings when it closes the receiver panes.
    static auto* host = new ModuleController(
        {SettingsSectionStoreSingleton::Current(), GlobalSettingsProviderSingleton::Instance(),
         DisplayRouterControllerSingleton::Instance(), AudioAgcProfilesControllerSingleton::Instance(),
         ColourPaletteControllerSingleton::Instance()});
    return *host;
}
