#pragma once

#include <string>

// Section keys of the engine's settings store that the desktop program writes.
struct SettingsSections {
    static constexpr const char* GlobalSettings = "global_settings";
    static constexpr const char* ModuleSettings = "module_settings";
    static constexpr const char* ApplicationWindow = "application_window";
    static constexpr const char* ApplicationState = "application_state";
    static constexpr const char* DockWindow = "dock_window";
    // Followed by the device id.
    static constexpr const char* DevicePrefix = "device_";
};

// What the models need of the settings store: a section's text in and out. The backend's
// settings operations stand behind it in the program.
class ISettingsSectionStore {
public:
    virtual ~ISettingsSectionStore() = default;
    // The section as JSON text; "null" for a section never written.
    virtual std::string GetSection(const std::string& key) = 0;
    virtual bool SetSection(const std::string& key, const std::string& text) = 0;
    // The engine's settings folder.
    virtual std::string GetSettingsPath() = 0;
};

// The process-wide store, set once at start by whoever owns the backend.
class SettingsSectionStoreSingleton {
public:
    static void Set(ISettingsSectionStore* store);
    // Throws std::logic_error when no store has been set.
    static ISettingsSectionStore& Get();
    // A store that hands every call to the one set last: for the objects made once per process
    // (the module host, the global settings), which would otherwise keep the first store for good,
    // gone with its owner when a second one (a test's next application object) is set.
    static ISettingsSectionStore& Current();
};
