#pragma once

#include "Veltrix/Models/IGlobalSettingsProvider.h"

// The process's global settings provider, made on first use from the store set in
// SettingsSectionStoreSingleton (so the store must be set first).
class GlobalSettingsProviderSingleton {
public:
    static IGlobalSettingsProvider& Instance();
};
