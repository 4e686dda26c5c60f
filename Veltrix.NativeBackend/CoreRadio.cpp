/*
 * Forwards calls to the flat functions of coreradiobackend, with the address of the engine object
 * this proxy holds as first argument, and converts what comes back: numbers to bool, addresses to
 * proxies. Calls that take text or a server list go through Checked; those with only numbers,
 * flags or no argument do not. The flag given to a returned proxy says whether it owns the engine
 * object behind it.
 */
#include "CoreRadio.h"

#include "CoreRadioServerManager.h"
#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

// The engine object is made here and marked as owned, so this proxy has to delete it, through
// DeleteEngineObject.
CoreRadio::CoreRadio() : EngineProxy(B::new_CoreRadio(), true) {}

void CoreRadio::DeleteEngineObject(void* address) {
    B::delete_CoreRadio(address);
}

// The engine writes the handle through the pointer, and the other device calls take that handle.
// The result is passed on as the engine's number, not reduced to true or false as in CreateServer.
int32_t CoreRadio::OpenDevice(Text sourceKind, CoreRadioDeviceType deviceType, Text deviceId, uint32_t option,
                              uint64_t& handle) {
    return static_cast<int32_t>(
        Checked(B::CoreRadio_OpenDevice(Address(), sourceKind.c_str(), static_cast<uint32_t>(deviceType),
                                        deviceId.c_str(), option, &handle)));
}
bool CoreRadio::CloseDevice(uint64_t handle) {
    return B::CoreRadio_CloseDevice(Address(), handle) != 0;
}
// Not owned: the device stays with the engine, and dropping the returned proxy does not delete it.
ICoreRadioDevice CoreRadio::GetDevice(uint64_t handle) {
    return ICoreRadioDevice(B::CoreRadio_GetDevice(Address(), handle), false);
}
bool CoreRadio::CreateServer(Text sourceKind, Text deviceId, uint32_t option, uint64_t& handle) {
    return Checked(B::CoreRadio_CreateServer(Address(), sourceKind.c_str(), deviceId.c_str(), option,
                                             &handle)) != 0;
}
bool CoreRadio::DestroyServer(uint64_t handle) {
    return B::CoreRadio_DestroyServer(Address(), handle) != 0;
}
// This type carries just the address: unlike the proxies around it, it is given no ownership flag.
SWIGTYPE_p_ICoreRadioServer CoreRadio::GetServer(uint64_t handle) {
    return SWIGTYPE_p_ICoreRadioServer(B::CoreRadio_GetServer(Address(), handle));
}
double CoreRadio::GetDeviceSampleRate(uint64_t handle) {
    return B::CoreRadio_GetDeviceSampleRate(Address(), handle);
}
// The flat interface takes numbers for flags, hence the 1 or 0 here and the test against 0 on the
// way back.
bool CoreRadio::RefreshDeviceList(bool discover) {
    return B::CoreRadio_RefreshDeviceList(Address(), discover ? 1 : 0) != 0;
}
CoreRadioDeviceList CoreRadio::GetDeviceList() {
    return CoreRadioDeviceList(B::CoreRadio_GetDeviceList(Address()), false);
}
void CoreRadio::SetAudioMasterGain(uint32_t gain) {
    B::CoreRadio_SetAudioMasterGain(Address(), gain);
}
void CoreRadio::SetAudioMasterMute(bool mute) {
    B::CoreRadio_SetAudioMasterMute(Address(), mute ? 1 : 0);
}
bool CoreRadio::GetAudioMasterMute() {
    return B::CoreRadio_GetAudioMasterMute(Address()) != 0;
}
bool CoreRadio::Start() {
    return B::CoreRadio_Start(Address()) != 0;
}
void CoreRadio::Stop() {
    B::CoreRadio_Stop(Address());
}
CoreRadioAudioManager CoreRadio::GetAudioManager() {
    return CoreRadioAudioManager(B::CoreRadio_GetAudioManager(Address()), false);
}
CoreRadioServerManager CoreRadio::GetServerManager() {
    return CoreRadioServerManager(B::CoreRadio_GetServerManager(Address()), false);
}
// Owned, unlike the list from GetDeviceList: the returned proxy has to delete this one, and with
// false here the list would leak.
CoreRadioServerList CoreRadio::GetConfigServerList() {
    return CoreRadioServerList(B::CoreRadio_GetConfigServerList(Address()), true);
}
// Only the address crosses over; the caller's proxy still holds the list afterwards.
bool CoreRadio::SetConfigServerList(const CoreRadioServerList* servers) {
    return Checked(B::CoreRadio_SetConfigServerList(Address(), CoreRadioServerList::getCPtr(servers))) != 0;
}

// No text and an empty text are different results, so a caller must test the optional before
// parsing it.
std::optional<std::string> CoreRadio::GetApplicationStateConfig() {
    return B::CoreRadio_GetApplicationStateConfig(Address());
}
bool CoreRadio::SetApplicationStateConfig(Text json) {
    return Checked(B::CoreRadio_SetApplicationStateConfig(Address(), json.c_str())) != 0;
}
std::optional<std::string> CoreRadio::GetApplicationWindowConfig() {
    return B::CoreRadio_GetApplicationWindowConfig(Address());
}
bool CoreRadio::SetApplicationWindowConfig(Text json) {
    return Checked(B::CoreRadio_SetApplicationWindowConfig(Address(), json.c_str())) != 0;
}
std::optional<std::string> CoreRadio::GetDockWindowConfig() {
    return B::CoreRadio_GetDockWindowConfig(Address());
}
bool CoreRadio::SetDockWindowConfig(Text layoutJson, Text version) {
    return Checked(B::CoreRadio_SetDockWindowConfig(Address(), layoutJson.c_str(), version.c_str())) != 0;
}
std::optional<std::string> CoreRadio::GetGlobalSettingsConfig() {
    return B::CoreRadio_GetGlobalSettingsConfig(Address());
}
bool CoreRadio::SetGlobalSettingsConfig(Text json) {
    return Checked(B::CoreRadio_SetGlobalSettingsConfig(Address(), json.c_str())) != 0;
}
std::optional<std::string> CoreRadio::GetModuleSettingsConfig() {
    return B::CoreRadio_GetModuleSettingsConfig(Address());
}
bool CoreRadio::SetModuleSettingsConfig(Text json) {
    return Checked(B::CoreRadio_SetModuleSettingsConfig(Address(), json.c_str())) != 0;
}
// The one text reader here that takes an argument, and the one that goes through Checked.
std::optional<std::string> CoreRadio::GetDeviceStateConfig(Text deviceKey) {
    return Checked(B::CoreRadio_GetDeviceStateConfig(Address(), deviceKey.c_str()));
}
bool CoreRadio::SetDeviceStateConfig(Text deviceKey, Text json) {
    return Checked(B::CoreRadio_SetDeviceStateConfig(Address(), deviceKey.c_str(), json.c_str())) != 0;
}
std::optional<std::string> CoreRadio::GetSettingsPath() {
    return B::CoreRadio_GetSettingsPath(Address());
}
// Nothing is cached: this reader and the ones after it ask the engine again at each call.
std::optional<std::string> CoreRadio::GetLastOpenError() {
    return B::CoreRadio_GetLastOpenError(Address());
}
std::optional<std::string> CoreRadio::GetConfigLoadNotice() {
    return B::CoreRadio_GetConfigLoadNotice(Address());
}
std::optional<std::string> CoreRadio::GetNetworkNotice() {
    return B::CoreRadio_GetNetworkNotice(Address());
}
std::optional<std::string> CoreRadio::GetBuildHash() {
    return B::CoreRadio_GetBuildHash(Address());
}
std::optional<std::string> CoreRadio::GetBuildType() {
    return B::CoreRadio_GetBuildType(Address());
}

}  // namespace veltrix::native
