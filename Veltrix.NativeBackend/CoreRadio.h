#pragma once

// The engine's root object: devices by handle, the device list, the settings sections, the build
// identity, the audio manager and the server manager. The backend makes one owning CoreRadio and
// keeps it for the whole run.

#include <cstdint>
#include <optional>
#include <string>

#include "CoreRadioAudioManager.h"
#include "CoreRadioDeviceList.h"
#include "CoreRadioServerList.h"
#include "CoreRadioServerManager.h"
#include "EngineProxy.h"
#include "ICoreRadioDevice.h"
#include "SwigOpaquePointers.h"

namespace veltrix::native {

class CoreRadio : public EngineProxy<CoreRadio> {
public:
    static constexpr const char* kClassName = "CoreRadio";

    // A new engine root, owned.
    CoreRadio();
    CoreRadio(void* address, bool owns) : EngineProxy(address, owns) {}

    // The engine's OpenResult number; handle is written on success.
    int32_t OpenDevice(Text sourceKind, CoreRadioDeviceType deviceType, Text deviceId, uint32_t option,
                       uint64_t& handle);
    bool CloseDevice(uint64_t handle);
    // A non-owning proxy, null when no device is open under the handle.
    ICoreRadioDevice GetDevice(uint64_t handle);
    bool CreateServer(Text sourceKind, Text deviceId, uint32_t option, uint64_t& handle);
    bool DestroyServer(uint64_t handle);
    SWIGTYPE_p_ICoreRadioServer GetServer(uint64_t handle);
    double GetDeviceSampleRate(uint64_t handle);
    bool RefreshDeviceList(bool discover);
    // The engine's own list (not a copy): valid until the next refresh, never freed by the proxy.
    CoreRadioDeviceList GetDeviceList();
    void SetAudioMasterGain(uint32_t gain);
    void SetAudioMasterMute(bool mute);
    bool GetAudioMasterMute();
    bool Start();
    void Stop();
    CoreRadioAudioManager GetAudioManager();
    CoreRadioServerManager GetServerManager();
    // A copy of the stored remote servers, owned by the returned proxy.
    CoreRadioServerList GetConfigServerList();
    bool SetConfigServerList(const CoreRadioServerList* servers);

    std::optional<std::string> GetApplicationStateConfig();
    bool SetApplicationStateConfig(Text json);
    std::optional<std::string> GetApplicationWindowConfig();
    bool SetApplicationWindowConfig(Text json);
    std::optional<std::string> GetDockWindowConfig();
    bool SetDockWindowConfig(Text layoutJson, Text version);
    std::optional<std::string> GetGlobalSettingsConfig();
    bool SetGlobalSettingsConfig(Text json);
    std::optional<std::string> GetModuleSettingsConfig();
    bool SetModuleSettingsConfig(Text json);
    std::optional<std::string> GetDeviceStateConfig(Text deviceKey);
    bool SetDeviceStateConfig(Text deviceKey, Text json);
    std::optional<std::string> GetSettingsPath();
    std::optional<std::string> GetConfigLoadNotice();
    // Why the last OpenDevice of the calling thread failed; empty when it did not or no reason is
    // known.
    std::optional<std::string> GetLastOpenError();
    std::optional<std::string> GetNetworkNotice();
    std::optional<std::string> GetBuildHash();
    std::optional<std::string> GetBuildType();

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
