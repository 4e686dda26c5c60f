#include "Veltrix/Models/SettingsSectionStore.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<ISettingsSectionStore*> g_store{nullptr};
}

void SettingsSectionStoreSingleton::Set(ISettingsSectionStore* store) {
    g_store = store;
}

ISettingsSectionStore& SettingsSectionStoreSingleton::Get() {
    ISettingsSectionStore* store = g_store;
    if (!store) {
        throw std::logic_error("the settings store is used before it has been set");
    }
    return *store;
}
