#pragma once

// The engine's audio outputs: inputs that receivers play into, and the master output.

#include <cstdint>

#include "CoreRadioAudioRoutingProcessor.h"
#include "CoreRadioStringList.h"
#include "EngineProxy.h"
#include "SwigOpaquePointers.h"

namespace veltrix::native {

class CoreRadioAudioManager : public EngineProxy<CoreRadioAudioManager> {
public:
    static constexpr const char* kClassName = "CoreRadioAudioManager";

    // A stand-alone audio manager, apart from the engine root's own; owned.
    CoreRadioAudioManager();
    CoreRadioAudioManager(void* address, bool owns) : EngineProxy(address, owns) {}

    void WriteAudio(uint32_t input, const SWIGTYPE_p_float* samples, uint32_t count);
    bool CreateInput(const SWIGTYPE_p_unsigned_int* input, bool blocking);
    bool RemoveInput(uint32_t input);
    bool SetInputVolume(uint32_t input, uint32_t volume);
    bool SetInputMute(uint32_t input, bool mute);
    bool SetInputAudioRouting(uint32_t input, CoreRadioAudioRoutingProcessor::RoutingMode mode);
    bool SetInputOutputDevice(uint32_t input, int32_t deviceIndex);
    bool SetInputOutputGainEnabled(uint32_t input, bool enabled);
    void SetMasterOutputGain(uint32_t gain);
    void SetMasterMute(bool mute);
    bool GetMasterMute();
    // The sound system's output devices, in its order.
    CoreRadioStringList GetDeviceList();
    uint32_t GetBufferMs();

    static void DeleteEngineObject(void* address);
};

}  // namespace veltrix::native
