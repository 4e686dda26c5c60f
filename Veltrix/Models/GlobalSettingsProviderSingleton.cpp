/*
 * Keeps one provider in a function-local static, bound to the store current at first call.
 */
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"

#include "Veltrix/Models/GlobalSettingsProvider.h"

IGlobalSettingsProvider& GlobalSettingsProviderSingleton::Instance() {
    static GlobalSettingsProvider provider(SettingsSectionStoreSingleton::Current());
    return provider;
}
