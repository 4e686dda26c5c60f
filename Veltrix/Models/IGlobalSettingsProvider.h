#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Veltrix.Shared/AudioAgcProfileModel.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix.Shared/IARU.h"
#include "Veltrix.Shared/SettingsJson.h"

// The global settings as the user interface and the modules see them.
class IGlobalSettingsProvider {
public:
    using RequestResetDockLayoutDelegate = std::function<void()>;
    // Sender and the name of the changed property.
    using PropertyChangedEvent = Event<IGlobalSettingsProvider*, const std::string&>;

    virtual ~IGlobalSettingsProvider() = default;

    virtual IARU::Region IARURegion() const = 0;
    virtual void SetIARURegion(IARU::Region value) = 0;
    virtual const settings_json::Text& RecordingFolder() const = 0;
    virtual void SetRecordingFolder(settings_json::Text value) = 0;
    virtual bool RdsStandardIsRbds() const = 0;
    virtual void SetRdsStandardIsRbds(bool value) = 0;
    virtual bool DeviceDiscoveryEnabled() const = 0;
    virtual void SetDeviceDiscoveryEnabled(bool value) = 0;
    virtual bool ShowSidebarDeviceControls() const = 0;
    virtual void SetShowSidebarDeviceControls(bool value) = 0;
    // The profile objects themselves, shared with every holder.
    virtual std::shared_ptr<AudioAgcProfileModel> AudioAgcSlowProfile() const = 0;
    virtual void SetAudioAgcSlowProfile(std::shared_ptr<AudioAgcProfileModel> value) = 0;
    virtual std::shared_ptr<AudioAgcProfileModel> AudioAgcMediumProfile() const = 0;
    virtual void SetAudioAgcMediumProfile(std::shared_ptr<AudioAgcProfileModel> value) = 0;
    virtual std::shared_ptr<AudioAgcProfileModel> AudioAgcFastProfile() const = 0;
    virtual void SetAudioAgcFastProfile(std::shared_ptr<AudioAgcProfileModel> value) = 0;

    virtual void SaveGlobalSettings() = 0;
    // Passes the Preferences dialog's request on to whoever lays out the docks.
    virtual void ResetLayout() = 0;
    virtual std::string GetSettingsPath() = 0;
    virtual void NotifyPropertyChanged(const std::string& name) = 0;

    virtual Event<>& OnRequestRequestDockLayout() = 0;
    virtual PropertyChangedEvent& PropertyChanged() = 0;
};
