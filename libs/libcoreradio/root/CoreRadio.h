#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/CoreRadioAudioManager.h"
#include "interfaces/CoreRadioDeviceList.h"
#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioSource.h"
#include "server/CoreRadioServerManager.h"
#include "server/ICoreRadioServer.h"

// The device made over a source by OpenDevice.
enum CoreRadioDeviceType : uint32_t {
    CoreRadioDeviceTypeIq = 1,                // local IQ device
    CoreRadioDeviceTypeNetworkIq = 2,         // remote full IQ
    CoreRadioDeviceTypeNetworkAudio = 3,      // remote demodulated audio
    CoreRadioDeviceTypeNetworkChannelIq = 4,  // remote per-receiver channel IQ
};

// One stored remote server, as the server-list operations exchange it. The password is a login
// credential: it is never written to a log.
struct coreradio_server_t {
    uint16_t port = 0;
    std::string ip_address;
    std::string host_name;
    std::string display_name;
    std::string user_name;
    std::string password;
    bool tolvann = false;
};

// The engine's top object. It creates a signal source and a device for each OpenDevice and hands
// out a handle for it (the lowest free number from 1, at most 65534; device and server handles
// are separate number spaces), does the same for network servers, keeps the device list that the
// user picks from, owns the audio manager (each device's audio functions are bound to it) and the
// headless-server front end, and forwards the configuration operations to the settings store.
// It starts no thread of its own.
//
// Source kinds: "Tolvan" (hardware, model code in the option), "NETWORK-Tolvan" (remote server),
// "FILE" (IQ recording; the id is the file path).
//
// OpenDevice results: 0 success; 6 bad argument (no handle pointer, unknown kind or device type,
// no source); 7 no free handle; any other value is the device's open result (1, 101 to 111 for
// the IQ devices; the remote devices add their own).
//
// CloseDevice stops the device, removes its receivers (its destructor does), closes and deletes
// it and then deletes its source. The destructor closes every device and server still open.
//
// Locks: the device-id mutex guards only the handle search; the device-table mutex every access to
// the device table (CloseDevice holds it across the device's teardown and takes the id mutex
// inside it); servers likewise; a table mutex is always taken before the matching id mutex. The
// device list has a mutex of its own and is handed out as a copy.
class CoreRadio {
public:
    static constexpr uint32_t kOpenSuccess = 0;
    static constexpr uint32_t kOpenBadArgument = 6;
    static constexpr uint32_t kOpenNoHandle = 7;
    static constexpr uint64_t kHandleLimit = 0xFFFF;  // handles stay below this

    CoreRadio();
    virtual ~CoreRadio();

    CoreRadio(const CoreRadio&) = delete;
    CoreRadio& operator=(const CoreRadio&) = delete;

    bool Start() { return true; }
    void Stop() {}

    // ---- devices ----
    uint32_t OpenDevice(const std::string& kind, CoreRadioDeviceType type, const std::string& id,
                        uint32_t option, uint64_t* handle);
    // Why the last OpenDevice made on the calling thread failed, as its source told it ("permission
    // denied", "shorter than one second"): empty after a success or when the source gave no
    // reason. Per thread, so that one thread's open cannot overwrite what another is about to
    // show.
    static std::string GetLastOpenError();
    bool CloseDevice(uint64_t handle);
    // Owned by the root; valid until CloseDevice of that handle. Null for an unknown handle.
    ICoreRadioDevice* GetDevice(uint64_t handle);
    // 0.0 for an unknown handle.
    double GetDeviceSampleRate(uint64_t handle);
    // Handles of the open devices, in order.
    std::list<uint64_t> GetDeviceHandles();

    // ---- servers ----
    bool CreateServer(const std::string& kind, const std::string& id, uint32_t option, uint64_t* handle);
    bool DestroyServer(uint64_t handle);
    ICoreRadioServer* GetServer(uint64_t handle);

    // ---- device list ----
    // Appends the devices of every source kind ("Tolvan", "NETWORK-Tolvan", "FILE"); true.
    bool InitialiseDevices(bool discover);
    // Replaces the list by a fresh enumeration; true.
    bool RefreshDeviceList(bool discover);
    // A copy of the list, taken under its lock: safe while another thread refreshes it.
    CoreRadioDeviceList GetDeviceList();

    // ---- audio ----
    CoreRadioAudioManager* GetAudioManager() { return &_audioManager; }
    void SetAudioMasterGain(uint32_t percent);
    void SetAudioMasterMute(bool mute);
    bool GetAudioMasterMute();
    CoreRadioServerManager* GetServerManager() { return &_serverManager; }

    // ---- configuration (forwarded to the process-wide settings store) ----
    std::string GetApplicationStateConfig();
    bool SetApplicationStateConfig(const std::string& json);
    std::string GetApplicationWindowConfig();
    bool SetApplicationWindowConfig(const std::string& json);
    std::string GetDockWindowConfig();
    bool SetDockWindowConfig(const std::string& layout, const std::string& version);
    std::string GetGlobalSettingsConfig();
    bool SetGlobalSettingsConfig(const std::string& json);
    std::string GetModuleSettingsConfig();
    bool SetModuleSettingsConfig(const std::string& json);
    std::string GetDeviceStateConfig(const std::string& deviceKey);
    bool SetDeviceStateConfig(const std::string& deviceKey, const std::string& json);
    std::list<coreradio_server_t> GetConfigServerList();
    bool SetConfigServerList(const std::list<coreradio_server_t>& servers);
    // The settings folder (ending in "/"), created with its parents when missing; a folder that
    // cannot be created is returned all the same.
    std::string GetSettingsPath();
    // What the settings store has to tell the user about its load (a damaged file kept aside).
    std::string GetConfigLoadNotice();
    // What the last network open that failed to reach or trust its server (or the last failed
    // authenticity check of an open one) told the user; empty after an open that went well.
    std::string GetNetworkNotice();

protected:
    // A new source for a kind, owned by the caller; null for a kind that is not known. The
    // option selects the hardware model for "Tolvan".
    virtual ICoreRadioSource* CreateSource(const std::string& kind, uint32_t option);

private:
    // Lowest free handle from 1 below kHandleLimit, marked as used; 0 when none is free. The
    // caller holds the id table's mutex.
    static uint64_t AllocateHandle(std::map<uint64_t, bool>& ids);
    void InstallAudioHooks(ICoreRadioDevice& device);
    // Enumerates every source kind into the list.
    void EnumerateInto(CoreRadioDeviceList& list, bool discover);

    std::mutex _deviceIdMutex;
    std::map<uint64_t, bool> _deviceIds;
    std::map<uint64_t, ICoreRadioDevice*> _devices;
    std::mutex _devicesMutex;
    std::map<uint64_t, ICoreRadioServer*> _servers;
    // The source made for each server: servers do not own their source.
    std::map<uint64_t, std::unique_ptr<ICoreRadioSource>> _serverSources;
    std::mutex _serversMutex;
    std::mutex _serverIdMutex;
    std::map<uint64_t, bool> _serverIds;
    std::mutex _deviceListMutex;
    CoreRadioDeviceList _deviceList;
    CoreRadioAudioManager _audioManager;
    CoreRadioServerManager _serverManager;
};
