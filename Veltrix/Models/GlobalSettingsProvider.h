#pragma once

#include <functional>
#include <string>

#include "Veltrix.Shared/GlobalSettingsModel.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"
#include "Veltrix/Models/SectionLoader.h"
#include "Veltrix/Models/SettingsSectionStore.h"

// The one holder of the global settings. It reads "global_settings" when it is made and writes
// it only when asked; changes stay in memory until then.
class GlobalSettingsProvider : public IGlobalSettingsProvider {
public:
    using Log = SettingsLog;

    // A section that cannot be read leaves the defaults in place and is reported once through
    // `log` (standard error when none is given): a hand-edited file must not stop the program.
    explicit GlobalSettingsProvider(ISettingsSectionStore& store, const Log& log = {});

    IARU::Region IARURegion() const override { return _globalSettings.IARURegion(); }
    void SetIARURegion(IARU::Region value) override;
    const settings_json::Text& RecordingFolder() const override { return _globalSettings.RecordingFolder(); }
    void SetRecordingFolder(settings_json::Text value) override;
    bool RdsStandardIsRbds() const override { return _globalSettings.RdsStandardIsRbds(); }
    void SetRdsStandardIsRbds(bool value) override;
    bool DeviceDiscoveryEnabled() const override { return _globalSettings.DeviceDiscoveryEnabled(); }
    void SetDeviceDiscoveryEnabled(bool value) override;
    bool ShowSidebarDeviceControls() const override { return _globalSettings.ShowSidebarDeviceControls(); }
    void SetShowSidebarDeviceControls(bool value) override;
    std::shared_ptr<AudioAgcProfileModel> AudioAgcSlowProfile() const override {
        return _globalSettings.AudioAgcSlowProfile();
    }
    void SetAudioAgcSlowProfile(std::shared_ptr<AudioAgcProfileModel> value) override;
    std::shared_ptr<AudioAgcProfileModel> AudioAgcMediumProfile() const override {
        return _globalSettings.AudioAgcMediumProfile();
    }
    void SetAudioAgcMediumProfile(std::shared_ptr<AudioAgcProfileModel> value) override;
    std::shared_ptr<AudioAgcProfileModel> AudioAgcFastProfile() const override {
        return _globalSettings.AudioAgcFastProfile();
    }
    void SetAudioAgcFastProfile(std::shared_ptr<AudioAgcProfileModel> value) override;

    void SaveGlobalSettings() override;
    void ResetLayout() override;
    std::string GetSettingsPath() override;
    void NotifyPropertyChanged(const std::string& name) override;

    Event<>& OnRequestRequestDockLayout() override { return onRequestRequestDockLayout_; }
    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }

private:
    void LoadGlobalSettings(const SettingsLog& log);

    Event<> onRequestRequestDockLayout_;
    PropertyChangedEvent propertyChanged_;
    ISettingsSectionStore& store_;
    GlobalSettingsModel _globalSettings;
};
