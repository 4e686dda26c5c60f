/*
 * Holds one GlobalSettingsModel in memory between the settings store and its listeners. The
 * constructor fills it from the store, setters change it and then raise the property event by
 * name, and SaveGlobalSettings hands it back to the store. Plain values go through Change, which
 * drops a write that alters nothing; the profile setters skip that test.
 */
#include "Veltrix/Models/GlobalSettingsProvider.h"

#include "Veltrix/Models/SectionLoader.h"

GlobalSettingsProvider::GlobalSettingsProvider(ISettingsSectionStore& store, const Log& log) : store_(store) {
    LoadGlobalSettings(log);
}

void GlobalSettingsProvider::LoadGlobalSettings(const SettingsLog& log) {
    // Runs in the constructor body, when the members are built but no listener can be attached, so
    // no event is raised. The model is replaced whole or not at all.
    if (auto loaded = LoadSection<GlobalSettingsModel>(store_, SettingsSections::GlobalSettings, log)) {
        _globalSettings = std::move(*loaded);
    }
}

namespace {

// Stores and announces only a real change.
template <typename T, typename Get, typename Set>
void Change(GlobalSettingsProvider& provider, const T& value, Get get, Set set, const char* name) {
    // A handler that writes the same value back stops here, so two controls bound to one property
    // do not keep triggering each other.
    if (get() == value) {
        return;
    }
    set(value);
    // Comes after the set, so a handler that calls the getter sees the new value. The name is
    // plain text the compiler cannot check against the property.
    provider.NotifyPropertyChanged(name);
}

}  // namespace

void GlobalSettingsProvider::SetIARURegion(IARU::Region value) {
    Change(
        *this, value, [&] { return _globalSettings.IARURegion(); },
        [&](IARU::Region v) { _globalSettings.SetIARURegion(v); }, "IARURegion");
}

void GlobalSettingsProvider::SetRecordingFolder(settings_json::Text value) {
    Change(
        *this, value, [&] { return _globalSettings.RecordingFolder(); },
        [&](const settings_json::Text& v) { _globalSettings.SetRecordingFolder(v); }, "RecordingFolder");
}

void GlobalSettingsProvider::SetRdsStandardIsRbds(bool value) {
    Change(
        *this, value, [&] { return _globalSettings.RdsStandardIsRbds(); },
        [&](bool v) { _globalSettings.SetRdsStandardIsRbds(v); }, "RdsStandardIsRbds");
}

void GlobalSettingsProvider::SetDeviceDiscoveryEnabled(bool value) {
    Change(
        *this, value, [&] { return _globalSettings.DeviceDiscoveryEnabled(); },
        [&](bool v) { _globalSettings.SetDeviceDiscoveryEnabled(v); }, "DeviceDiscoveryEnabled");
}

void GlobalSettingsProvider::SetShowSidebarDeviceControls(bool value) {
    Change(
        *this, value, [&] { return _globalSettings.ShowSidebarDeviceControls(); },
        [&](bool v) { _globalSettings.SetShowSidebarDeviceControls(v); }, "ShowSidebarDeviceControls");
}

// Profiles always announce: writing back the object already held is how an in-place edit is told.
void GlobalSettingsProvider::SetAudioAgcSlowProfile(std::shared_ptr<AudioAgcProfileModel> value) {
    // The move leaves the parameter empty; listeners get the name and fetch the profile through
    // the getter.
    _globalSettings.SetAudioAgcSlowProfile(std::move(value));
    NotifyPropertyChanged("AudioAgcSlowProfile");
}

void GlobalSettingsProvider::SetAudioAgcMediumProfile(std::shared_ptr<AudioAgcProfileModel> value) {
    _globalSettings.SetAudioAgcMediumProfile(std::move(value));
    NotifyPropertyChanged("AudioAgcMediumProfile");
}

void GlobalSettingsProvider::SetAudioAgcFastProfile(std::shared_ptr<AudioAgcProfileModel> value) {
    _globalSettings.SetAudioAgcFastProfile(std::move(value));
    NotifyPropertyChanged("AudioAgcFastProfile");
}

void GlobalSettingsProvider::SaveGlobalSettings() {
    // Writes the whole model as one text, unchanged properties included.
    store_.SetSection(SettingsSections::GlobalSettings, GlobalSettingsModel::ToJson(_globalSettings));
}

void GlobalSettingsProvider::ResetLayout() {
    onRequestRequestDockLayout_.Raise();
}

std::string GlobalSettingsProvider::GetSettingsPath() {
    return store_.GetSettingsPath();
}

void GlobalSettingsProvider::NotifyPropertyChanged(const std::string& name) {
    propertyChanged_.Raise(this, name);
}
