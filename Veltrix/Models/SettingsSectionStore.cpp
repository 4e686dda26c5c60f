/*
 * Holds the process-wide store pointer and a forwarding store that looks the pointer up on each
 * call, so a reference from Current() follows a later Set().
 */
#include "Veltrix/Models/SettingsSectionStore.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<ISettingsSectionStore*> g_store{nullptr};

class CurrentStore : public ISettingsSectionStore {
public:
    std::string GetSection(const std::string& key) override {
        return SettingsSectionStoreSingleton::Get().GetSection(key);
    }
    bool SetSection(const std::string& key, const std::string& text) override {
        return SettingsSectionStoreSingleton::Get().SetSection(key, text);
    }
    std::string GetSettingsPath() override { return SettingsSectionStoreSingleton::Get().GetSettingsPath(); }
};
}  // namespace

void SettingsSectionStoreSingleton::Set(ISettingsSectionStore* store) {
    // Only the pointer is kept and nothing here deletes it, so the object must stay alive while it
    // is set and in use.
    g_store = store;
}

ISettingsSectionStore& SettingsSectionStoreSingleton::Get() {
    ISettingsSectionStore* store = g_store;
    if (!store) {
        throw std::logic_error("the settings store is used before it has been set");
    }
    return *store;
}

ISettingsSectionStore& SettingsSectionStoreSingleton::Current() {
    // Can be obtained before Set(); the std::logic_error comes only when one of its methods is
    // called.
    static CurrentStore current;
    return current;
}
