/*
 * Turns a source kind and an id into a running device or server and keeps it in a handle table
 * until it is closed. A call that opens something reserves a number under the id mutex, builds a
 * source and the object that works on it, and then enters the object in its table under the table
 * mutex; closing goes the opposite way and frees the number last. Devices get callbacks that lead
 * into the shared audio manager, so they have to be gone before it is. Device enumeration and the
 * settings calls stand apart from the tables: the first fills a separately locked list, the second
 * go straight to the settings store.
 */
#include "root/CoreRadio.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/CoreRadioPlatformCommonFactory.h"
#include "config/CoreRadioCommonConfig.h"
#include "device/CoreRadioIqDevice.h"
#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "netserver-client/netsource/CoreRadioNetworkAudioDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkIqDevice.h"
#include "netserver-client/netsource/CoreRadioNetworkServerSource.h"
#include "server/CoreRadioNetworkServer.h"
#include "tolvan/CoreRadioTolvanSourceBase.h"

namespace {

// Looks the file name up anew on each call and asks GetInstance for the store that belongs to it.
// The callers below use the pointer at once and neither keep nor free it.
CoreRadioCommonConfig* Store() {
    const std::string path = CoreRadioCommonConfig::GetConfigFileName();
    return CoreRadioCommonConfig::GetInstance(path.c_str());
}

}  // namespace

// The server manager gets a reference to a root that is still being constructed. It is declared
// last in the class, so the other members already exist at this point.
CoreRadio::CoreRadio() : _serverManager(*this) {}

// The members are destroyed only after this body has run, so the audio manager is still there for
// everything the two loops tear down.
CoreRadio::~CoreRadio() {
    // Devices and servers still open are closed here: their audio hooks point at the audio
    // manager, and their receivers' threads must not outlive it.
    for (uint64_t handle : GetDeviceHandles()) {
        CloseDevice(handle);
    }
    // The handles are copied out first because DestroyServer locks _serversMutex itself; calling
    // it with that mutex held would deadlock, as std::mutex is not recursive. The device loop
    // above works on a copy for the same reason.
    std::list<uint64_t> servers;
    {
        std::lock_guard<std::mutex> lock(_serversMutex);
        for (const auto& entry : _servers) {
            servers.push_back(entry.first);
        }
    }
    for (uint64_t handle : servers) {
        DestroyServer(handle);
    }
}

uint64_t CoreRadio::AllocateHandle(std::map<uint64_t, bool>& ids) {
    // The ids are ordered and start at 1: when the largest equals the count there is no gap and
    // the next number is free; otherwise the first gap is looked for.
    uint64_t candidate = ids.size() + 1;
    // The ids are distinct and at least 1, so the largest equals the count exactly when 1 to n are
    // all in use. With {1, 2, 3} the answer is 4 without a search; with {1, 2, 4} the largest is 4
    // but the count 3, and the loop stops at 4 with candidate 3.
    if (!ids.empty() && ids.rbegin()->first != ids.size()) {
        candidate = 1;
        for (const auto& entry : ids) {
            if (entry.first != candidate) {
                break;
            }
            ++candidate;
        }
    }
    // The limit itself is refused: with 1 to 65534 in use the candidate is 65535, and the caller
    // gets 0, which is never a valid handle.
    if (candidate >= kHandleLimit) {
        return 0;
    }
    // Marked before the caller lets go of the mutex, so that two threads opening at once cannot be
    // given the same number.
    ids[candidate] = true;
    return candidate;
}

// The kind is compared exactly, case included: "tolvan" gives null. The callers here put the raw
// pointer straight into a unique_ptr, so an override must return a new object each time. The
// option has an effect for "Tolvan" only.
ICoreRadioSource* CoreRadio::CreateSource(const std::string& kind, uint32_t option) {
    if (kind == "Tolvan") {
        return CoreRadioTolvanSourceBase::Activate(kind, option);
    }
    if (kind == "NETWORK-Tolvan") {
        return new CoreRadioNetworkServerSource();
    }
    if (kind == "FILE") {
        return new CoreRadioWavRecordingFileSource();
    }
    return nullptr;
}

// ---- devices ---------------------------------------------------------------------------------------

namespace {

// Written only by OpenDevice, and with text only when a recording fails to open.
thread_local std::string lastOpenError;

}  // namespace

std::string CoreRadio::GetLastOpenError() {
    return lastOpenError;
}

// Reserves a handle, builds the device over its source, opens it, connects the audio and only then
// enters it in the table. The caller's handle is written on success only; after a failure it keeps
// its old value.
uint32_t CoreRadio::OpenDevice(const std::string& kind, CoreRadioDeviceType type, const std::string& id,
                               uint32_t option, uint64_t* handle) {
    // Cleared before the first check, so that a call refused for its arguments does not show the
    // reason of an earlier failure.
    lastOpenError.clear();
    if (handle == nullptr) {
        return kOpenBadArgument;
    }
    std::unique_ptr<ICoreRadioSource> source(CreateSource(kind, option));
    if (!source) {
        return kOpenBadArgument;
    }

    uint64_t newHandle = 0;
    {
        // The lock covers the reservation alone. Opening may be slow, and other threads can
        // reserve numbers meanwhile because this one is already marked as used.
        std::lock_guard<std::mutex> lock(_deviceIdMutex);
        newHandle = AllocateHandle(_deviceIds);
    }
    if (newHandle == 0) {
        return kOpenNoHandle;
    }
    // For the failures between the reservation and the table entry. It locks _deviceIdMutex
    // itself, so it must not be called with that mutex held.
    const auto freeHandle = [&] {
        std::lock_guard<std::mutex> lock(_deviceIdMutex);
        _deviceIds.erase(newHandle);
    };

    const uint32_t bufferMs = _audioManager.GetBufferMs();
    std::unique_ptr<ICoreRadioDevice> device;
    switch (type) {
        case CoreRadioDeviceTypeIq:
            device = std::make_unique<CoreRadioIqDevice>(*source, bufferMs);
            break;
        case CoreRadioDeviceTypeNetworkIq:
            device = std::make_unique<CoreRadioNetworkIqDevice>(*source, bufferMs);
            break;
        case CoreRadioDeviceTypeNetworkAudio:
            device = std::make_unique<CoreRadioNetworkAudioDevice>(*source, bufferMs);
            break;
        case CoreRadioDeviceTypeNetworkChannelIq:
            device = std::make_unique<CoreRadioNetworkChannelIqDevice>(*source, bufferMs);
            break;
        default:
            freeHandle();
            return kOpenBadArgument;
    }

    const uint32_t result = device->Open(id, option);
    if (result != kOpenSuccess) {
        // The text has to be fetched while the source still exists. For other kinds of source the
        // cast gives null and the error text stays empty.
        if (auto* recording = dynamic_cast<CoreRadioWavRecordingFileSource*>(source.get())) {
            lastOpenError = recording->GetOpenErrorText();
        }
        // The device goes before its source.
        freeHandle();
        device.reset();
        source.reset();
        return result;
    }

    // Connected before the device is entered in the table, so whoever gets it from GetDevice finds
    // its audio callbacks in place.
    InstallAudioHooks(*device);
    std::lock_guard<std::mutex> lock(_devicesMutex);
    auto it = _devices.find(newHandle);
    if (it != _devices.end() && it->second != nullptr) {
        // Cannot happen while the id table is consistent; a stale entry is not leaked all the same.
        ICoreRadioSource* staleSource = it->second->GetSource();
        it->second->Shutdown();
        delete it->second;
        delete staleSource;
    }
    // From here the table's raw pointer is the owner, and the source is reached through the
    // device's GetSource.
    _devices[newHandle] = device.release();
    // The device now refers to the source; both are released by CloseDevice.
    static_cast<void>(source.release());
    *handle = newHandle;
    return kOpenSuccess;
}

// Each callback captures this root, so no device may outlive it. The callbacks touch only the
// audio manager and take none of the root's mutexes, which lets them run while CloseDevice holds
// _devicesMutex.
void CoreRadio::InstallAudioHooks(ICoreRadioDevice& device) {
    device.SetAudioCallback([this](audioinput_t input, float* samples, uint32_t frames) {
        _audioManager.WriteAudio(input, samples, frames);
    });
    device.SetCreateAudioInputCallback(
        [this](audioinput_t& input, bool blocking) { return _audioManager.CreateInput(input, blocking); });
    device.SetRemoveAudioInputCallback(
        [this](audioinput_t input) { return _audioManager.RemoveInput(input); });
    device.SetAudioInputVolumeCallback([this](audioinput_t input, uint32_t percent) {
        return _audioManager.SetInputVolume(input, percent);
    });
    device.SetAudioInputMuteCallback(
        [this](audioinput_t input, bool mute) { return _audioManager.SetInputMute(input, mute); });
    device.SetAudioRoutingCallback(
        [this](audioinput_t input, CoreRadioAudioRoutingProcessor::RoutingMode mode) {
            return _audioManager.SetInputAudioRouting(input, mode);
        });
    device.SetAudioInputOutputDeviceCallback(
        [this](audioinput_t input, int index) { return _audioManager.SetInputOutputDevice(input, index); });
    device.SetAudioInputOutputGainEnabledCallback([this](audioinput_t input, bool enabled) {
        return _audioManager.SetInputOutputGainEnabled(input, enabled);
    });
}

// The table mutex is held through the whole teardown, so lookups from other threads wait until it
// is over. Nothing that runs during the teardown and is waited for may call back into a method
// that takes this mutex.
bool CoreRadio::CloseDevice(uint64_t handle) {
    std::lock_guard<std::mutex> lock(_devicesMutex);
    auto it = _devices.find(handle);
    if (it == _devices.end() || it->second == nullptr) {
        return false;
    }
    ICoreRadioDevice* device = it->second;
    // Read now because the device is the only way to its source, and the device is deleted first.
    ICoreRadioSource* source = device->GetSource();
    // Stop first (source, then pipeline), close the source, then destroy the device: its
    // destructor removes the receivers that are still there and detaches it from the source.
    // Only then does the source go.
    device->Stop();
    device->Close();
    device->Shutdown();
    _devices.erase(it);
    delete device;
    delete source;
    // The number is freed after the table entry is gone, so an OpenDevice that is given it again
    // does not meet the old device.
    std::lock_guard<std::mutex> idLock(_deviceIdMutex);
    _deviceIds.erase(handle);
    return true;
}

// The lock protects the lookup, not the later use of the pointer: the caller must make sure that
// no other thread closes the handle meanwhile.
ICoreRadioDevice* CoreRadio::GetDevice(uint64_t handle) {
    std::lock_guard<std::mutex> lock(_devicesMutex);
    auto it = _devices.find(handle);
    return it == _devices.end() ? nullptr : it->second;
}

double CoreRadio::GetDeviceSampleRate(uint64_t handle) {
    std::lock_guard<std::mutex> lock(_devicesMutex);
    auto it = _devices.find(handle);
    if (it == _devices.end() || it->second == nullptr) {
        return 0.0;
    }
    // Asked with the table locked, so the device cannot be closed during the call, unlike with a
    // pointer from GetDevice.
    return it->second->GetDeviceSampleRate();
}

// A snapshot in ascending order, as the map is sorted. A handle in it may already be closed when
// the caller gets to it.
std::list<uint64_t> CoreRadio::GetDeviceHandles() {
    std::lock_guard<std::mutex> lock(_devicesMutex);
    std::list<uint64_t> handles;
    for (const auto& entry : _devices) {
        handles.push_back(entry.first);
    }
    return handles;
}

// ---- servers --------------------------------------------------------------------------------------

bool CoreRadio::CreateServer(const std::string& kind, const std::string& id, uint32_t option,
                             uint64_t* handle) {
    if (handle == nullptr) {
        return false;
    }
    std::unique_ptr<ICoreRadioSource> source(CreateSource(kind, option));
    if (!source) {
        return false;
    }
    uint64_t newHandle = 0;
    {
        std::lock_guard<std::mutex> lock(_serverIdMutex);
        newHandle = AllocateHandle(_serverIds);
    }
    if (newHandle == 0) {
        return false;
    }
    // The server is only constructed here; opening it is left to the caller, through GetServer. It
    // holds a plain pointer to the source, which _serverSources owns from the next lines on under
    // the same handle.
    auto server = std::make_unique<CoreRadioNetworkServer>(source.get());
    std::lock_guard<std::mutex> lock(_serversMutex);
    _servers[newHandle] = server.release();
    _serverSources[newHandle] = std::move(source);
    *handle = newHandle;
    return true;
}

// Stops and closes the server, deletes it and only then drops its source, since the server points
// to that source. The handle becomes free last, as with devices.
bool CoreRadio::DestroyServer(uint64_t handle) {
    std::lock_guard<std::mutex> lock(_serversMutex);
    auto it = _servers.find(handle);
    if (it == _servers.end()) {
        return false;
    }
    ICoreRadioServer* server = it->second;
    if (server != nullptr) {
        server->Stop();
        server->Close();
    }
    _servers.erase(it);
    delete server;
    // The server has let go of its source.
    _serverSources.erase(handle);
    std::lock_guard<std::mutex> idLock(_serverIdMutex);
    _serverIds.erase(handle);
    return true;
}

ICoreRadioServer* CoreRadio::GetServer(uint64_t handle) {
    std::lock_guard<std::mutex> lock(_serversMutex);
    auto it = _servers.find(handle);
    return it == _servers.end() ? nullptr : it->second;
}

// ---- device list ------------------------------------------------------------------------------------

void CoreRadio::EnumerateInto(CoreRadioDeviceList& list, bool discover) {
    for (const char* kind : {"Tolvan", "NETWORK-Tolvan", "FILE"}) {
        // Model code 0 gives the generic hardware source, which enumerates every front end.
        std::unique_ptr<ICoreRadioSource> source(CreateSource(kind, 0));
        // Each source lives for its own enumeration only and is never opened. A kind that yields
        // no source is passed over and the others are still listed.
        if (source) {
            source->Enumerate(list, discover);
        }
    }
}

bool CoreRadio::InitialiseDevices(bool discover) {
    // Enumerating can take time (network discovery): it runs without the lock, and the result is
    // added in one step.
    CoreRadioDeviceList found;
    EnumerateInto(found, discover);
    std::lock_guard<std::mutex> lock(_deviceListMutex);
    // Appends without looking for duplicates: a second call lists the same devices again. The list
    // nodes are moved, not copied, so the lock is held briefly.
    _deviceList.splice(_deviceList.end(), found);
    return true;
}

bool CoreRadio::RefreshDeviceList(bool discover) {
    CoreRadioDeviceList found;
    EnumerateInto(found, discover);
    std::lock_guard<std::mutex> lock(_deviceListMutex);
    // The old entries end up in the local list, which is destroyed after the lock is released
    // because it was declared before it.
    _deviceList.swap(found);
    return true;
}

CoreRadioDeviceList CoreRadio::GetDeviceList() {
    std::lock_guard<std::mutex> lock(_deviceListMutex);
    // The copy is made before the lock is released, as the return value is built before the locals
    // are destroyed.
    return _deviceList;
}

// ---- audio ---------------------------------------------------------------------------------------------

void CoreRadio::SetAudioMasterGain(uint32_t percent) {
    _audioManager.SetMasterOutputGain(percent);
}

void CoreRadio::SetAudioMasterMute(bool mute) {
    _audioManager.SetMasterMute(mute);
}

bool CoreRadio::GetAudioMasterMute() {
    return _audioManager.GetMasterMute();
}

// ---- configuration ------------------------------------------------------------------------------------

std::string CoreRadio::GetApplicationStateConfig() {
    return Store()->GetApplicationStateConfig();
}

bool CoreRadio::SetApplicationStateConfig(const std::string& json) {
    return Store()->SetApplicationStateConfig(json);
}

std::string CoreRadio::GetApplicationWindowConfig() {
    return Store()->GetApplicationWindowConfig();
}

bool CoreRadio::SetApplicationWindowConfig(const std::string& json) {
    return Store()->SetApplicationWindowConfig(json);
}

std::string CoreRadio::GetDockWindowConfig() {
    return Store()->GetDockWindowConfig();
}

bool CoreRadio::SetDockWindowConfig(const std::string& layout, const std::string& version) {
    return Store()->SetDockWindowConfig(layout, version);
}

std::string CoreRadio::GetGlobalSettingsConfig() {
    return Store()->GetGlobalSettingsConfig();
}

bool CoreRadio::SetGlobalSettingsConfig(const std::string& json) {
    return Store()->SetGlobalSettingsConfig(json);
}

std::string CoreRadio::GetModuleSettingsConfig() {
    return Store()->GetModuleSettingsConfig();
}

bool CoreRadio::SetModuleSettingsConfig(const std::string& json) {
    return Store()->SetModuleSettingsConfig(json);
}

std::string CoreRadio::GetDeviceStateConfig(const std::string& deviceKey) {
    return Store()->GetDeviceStateConfig(deviceKey);
}

bool CoreRadio::SetDeviceStateConfig(const std::string& deviceKey, const std::string& json) {
    return Store()->SetDeviceStateConfig(deviceKey, json);
}

// Copies field by field between the store's type and the exchanged one. A field added to either
// type must be added here and in SetConfigServerList, or it is silently lost on the way.
std::list<coreradio_server_t> CoreRadio::GetConfigServerList() {
    std::list<coreradio_server_t> servers;
    for (const NetworkServerSourceConfig& stored : Store()->GetNetworkServerConfig()) {
        coreradio_server_t server;
        server.port = stored.port;
        server.ip_address = stored.ip_address;
        server.host_name = stored.host_name;
        server.display_name = stored.display_name;
        server.user_name = stored.user_name;
        server.password = stored.password;
        server.tolvann = stored.tolvann;
        servers.push_back(std::move(server));
    }
    return servers;
}

bool CoreRadio::SetConfigServerList(const std::list<coreradio_server_t>& servers) {
    std::vector<NetworkServerSourceConfig> stored;
    stored.reserve(servers.size());
    for (const coreradio_server_t& server : servers) {
        NetworkServerSourceConfig config;
        config.port = server.port;
        config.ip_address = server.ip_address;
        config.host_name = server.host_name;
        config.display_name = server.display_name;
        config.user_name = server.user_name;
        config.password = server.password;
        config.tolvann = server.tolvann;
        stored.push_back(std::move(config));
    }
    return Store()->SetNetworkServerConfig(stored);
}

std::string CoreRadio::GetConfigLoadNotice() {
    return Store()->GetLoadNotice();
}

std::string CoreRadio::GetNetworkNotice() {
    // Kept by the source class and not by an object, so it can be read when the open failed and no
    // device exists.
    return CoreRadioNetworkServerSource::GetLastNotice();
}

std::string CoreRadio::GetSettingsPath() {
    // The result is not used; the call makes sure that the store has been obtained before the path
    // is read.
    Store();
    std::string path = CoreRadioPlatformCommonFactory::GetInstance()->GetConfigPath();
    if (!path.empty()) {
        std::error_code error;
        // The overload with an error code reports a failure without throwing, and the code is
        // deliberately not looked at: the path is returned either way. An empty path skips this
        // step and is returned empty.
        std::filesystem::create_directories(path, error);
    }
    return path;
}
