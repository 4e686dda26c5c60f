/*
 * Routes a textual section key to the matching backend getter or setter. GetSection and SetSection
 * each walk the same chain of comparisons: the fixed names first, the device prefix last, and
 * std::invalid_argument when nothing matches. The two chains must stay in step, since a section
 * added to one alone could be read but not written, or the reverse. Texts pass through unparsed
 * and nothing is cached here.
 */
#include "BackendSettingsStore.h"

#include <stdexcept>

namespace {

bool DeviceSection(const std::string& key, std::string& device) {
    const std::string prefix = SettingsSections::DevicePrefix;
    // The <= also turns away a key that is the bare prefix, so a match carries at least one
    // character of device name. On a mismatch device is left untouched.
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    device = key.substr(prefix.size());
    return true;
}

}  // namespace

std::string BackendSettingsStore::GetSection(const std::string& key) {
    std::string device;
    if (key == SettingsSections::GlobalSettings) {
        return backend_.GetGlobalSettingsConfig();
    }
    if (key == SettingsSections::ModuleSettings) {
        return backend_.GetModuleSettingsConfig();
    }
    if (key == SettingsSections::ApplicationWindow) {
        return backend_.GetApplicationWindowConfig();
    }
    if (key == SettingsSections::ApplicationState) {
        return backend_.GetApplicationStateConfig();
    }
    if (key == SettingsSections::DockWindow) {
        return backend_.GetDockWindowConfig();
    }
    if (DeviceSection(key, device)) {
        return backend_.GetDeviceStateConfig(device);
    }
    throw std::invalid_argument("no such settings section: " + key);
}

bool BackendSettingsStore::SetSection(const std::string& key, const std::string& text) {
    std::string device;
    if (key == SettingsSections::GlobalSettings) {
        backend_.SetGlobalSettingsConfig(text);
    } else if (key == SettingsSections::ModuleSettings) {
        backend_.SetModuleSettingsConfig(text);
    } else if (key == SettingsSections::ApplicationWindow) {
        backend_.SetApplicationWindowConfig(text);
    } else if (key == SettingsSections::ApplicationState) {
        backend_.SetApplicationStateConfig(text);
    } else if (key == SettingsSections::DockWindow) {
        // SetSection has no version argument, so a layout written by key goes in with the fixed
        // version "0".
        backend_.SetDockWindowConfig(text, "0");
    } else if (DeviceSection(key, device)) {
        backend_.SetDeviceStateConfig(device, text);
    } else {
        throw std::invalid_argument("no such settings section: " + key);
    }
    // Reached whenever a setter returned normally; an unknown key leaves by the exception, so
    // false is never returned.
    return true;
}
