/*
 * Forwards audio-manager calls to the coreradiobackend entry points, with Address() as the first
 * argument of each call on an existing object. Flags cross as 1 or 0 and come back by a test
 * against zero, and the routing mode crosses as its int32_t value. No state is kept here, and
 * arguments are not range-checked before they are forwarded.
 */
#include "CoreRadioAudioManager.h"

#include "EngineCall.h"
#include "coreradiobackend.h"

namespace veltrix::native {

using B = coreradiobackend;

// Passing true makes this proxy the owner of the new object, so DeleteEngineObject must stay the
// matching delete entry.
CoreRadioAudioManager::CoreRadioAudioManager() : EngineProxy(B::new_CoreRadioAudioManager(), true) {}

void CoreRadioAudioManager::DeleteEngineObject(void* address) {
    B::delete_CoreRadioAudioManager(address);
}

void CoreRadioAudioManager::WriteAudio(uint32_t input, const SWIGTYPE_p_float* samples, uint32_t count) {
    // Only the bare address crosses, so count must fit the buffer behind samples.
    B::CoreRadioAudioManager_WriteAudio(Address(), input, SWIGTYPE_p_float::getCPtr(samples), count);
}
bool CoreRadioAudioManager::CreateInput(const SWIGTYPE_p_unsigned_int* input, bool blocking) {
    // The const covers the wrapper only: the engine gets a writable address, which must point to a
    // uint32_t.
    auto* id = static_cast<uint32_t*>(SWIGTYPE_p_unsigned_int::getCPtr(input));
    return Checked(B::CoreRadioAudioManager_CreateInput(Address(), id, blocking ? 1 : 0)) != 0;
}
bool CoreRadioAudioManager::RemoveInput(uint32_t input) {
    return B::CoreRadioAudioManager_RemoveInput(Address(), input) != 0;
}
bool CoreRadioAudioManager::SetInputVolume(uint32_t input, uint32_t volume) {
    return B::CoreRadioAudioManager_SetInputVolume(Address(), input, volume) != 0;
}
bool CoreRadioAudioManager::SetInputMute(uint32_t input, bool mute) {
    return B::CoreRadioAudioManager_SetInputMute(Address(), input, mute ? 1 : 0) != 0;
}
bool CoreRadioAudioManager::SetInputAudioRouting(uint32_t input,
                                                 CoreRadioAudioRoutingProcessor::RoutingMode mode) {
    return B::CoreRadioAudioManager_SetInputAudioRouting(Address(), input, static_cast<int32_t>(mode)) != 0;
}
bool CoreRadioAudioManager::SetInputOutputDevice(uint32_t input, int32_t deviceIndex) {
    return B::CoreRadioAudioManager_SetInputOutputDevice(Address(), input, deviceIndex) != 0;
}
bool CoreRadioAudioManager::SetInputOutputGainEnabled(uint32_t input, bool enabled) {
    return B::CoreRadioAudioManager_SetInputOutputGainEnabled(Address(), input, enabled ? 1 : 0) != 0;
}
void CoreRadioAudioManager::SetMasterOutputGain(uint32_t gain) {
    B::CoreRadioAudioManager_SetMasterOutputGain(Address(), gain);
}
void CoreRadioAudioManager::SetMasterMute(bool mute) {
    B::CoreRadioAudioManager_SetMasterMute(Address(), mute ? 1 : 0);
}
bool CoreRadioAudioManager::GetMasterMute() {
    return B::CoreRadioAudioManager_GetMasterMute(Address()) != 0;
}
CoreRadioStringList CoreRadioAudioManager::GetDeviceList() {
    // The true hands the list to the returned proxy, unlike CoreRadio::GetDeviceList, whose list
    // stays with the engine.
    return CoreRadioStringList(B::CoreRadioAudioManager_GetDeviceList(Address()), true);
}
uint32_t CoreRadioAudioManager::GetBufferMs() {
    return B::CoreRadioAudioManager_GetBufferMs(Address());
}

}  // namespace veltrix::native
