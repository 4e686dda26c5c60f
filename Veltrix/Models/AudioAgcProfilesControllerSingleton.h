#pragma once

#include "Veltrix/Models/IAudioAgcProfilesController.h"

// The process's AGC profiles controller, over the process's global settings provider.
class AudioAgcProfilesControllerSingleton {
public:
    static IAudioAgcProfilesController& Instance();
};
