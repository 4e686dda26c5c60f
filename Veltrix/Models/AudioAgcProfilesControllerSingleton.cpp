/*
 * Creates the controller on the first call, once even when threads race, after obtaining the
 * provider it refers to.
 */
#include "Veltrix/Models/AudioAgcProfilesControllerSingleton.h"

#include "Veltrix/Models/AudioAgcProfilesController.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"

IAudioAgcProfilesController& AudioAgcProfilesControllerSingleton::Instance() {
    static AudioAgcProfilesController controller(GlobalSettingsProviderSingleton::Instance());
    return controller;
}
