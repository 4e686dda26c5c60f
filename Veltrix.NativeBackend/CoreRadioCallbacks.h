/*
 * Generates one callback base class per engine callback interface from a single macro, so the
 * lines below differ only in name and argument list. Each expansion makes a Kind struct, holding
 * the interface's name and its engine entry points, and an alias of EngineCallback over that
 * struct and the Execute signature. The adapters derive from these aliases through
 * ConnectedCallback and override Execute with the same parameters. A changed argument list here
 * must therefore be matched in the adapter that overrides it.
 */
#pragma once

// The 21 engine callback interfaces, each as a callback class of the desktop side (see
// EngineCallback). Arguments are the interfaces' own: receiver id first where there is one,
// engine memory as an address valid only during the call, lengths in elements.

#include <cstdint>

#include "EngineCallback.h"
#include "Veltrix.Shared/CoreRadioListeners.h"
#include "coreradiobackend.h"

namespace veltrix::native {

// The name is pasted into each entry point, so it must match the engine's spelling exactly, or the
// expansion fails to compile. ICoreRadioDeviceIqCallback, for example, yields
// new_ICoreRadioDeviceIqCallback, ICoreRadioDeviceIqCallback_director_connect and
// ICoreRadioDeviceIqCallback_ExecuteSwigExplicitICoreRadioDeviceIqCallback. The remaining macro
// arguments become the function type void(...), where parameter names have no effect and serve
// only the reader. Because the members are declared auto, each entry point must be a single
// function, not an overload set.
#define VELTRIX_CALLBACK_KIND(Name, ...)                                                            \
    struct Name##Kind {                                                                             \
        static constexpr const char* kClassName = #Name;                                            \
        static constexpr auto New = coreradiobackend::new_##Name;                                   \
        static constexpr auto Delete = coreradiobackend::delete_##Name;                             \
        static constexpr auto Connect = coreradiobackend::Name##_director_connect;                  \
        static constexpr auto Execute = coreradiobackend::Name##_Execute;                           \
        static constexpr auto ExecuteExplicit = coreradiobackend::Name##_ExecuteSwigExplicit##Name; \
    };                                                                                              \
    using Name = EngineCallback<Name##Kind, void(__VA_ARGS__)>;

// Several kinds share one signature, as the receiver FFT ones do, yet remain separate types
// because each has its own Kind struct. An adapter built on the wrong one would still compile but
// connect to another interface.
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverFftCallback, uint64_t receiverId, void* line, uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverAudioFftCallback, uint64_t receiverId, void* line, uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverMpxFftCallback, uint64_t receiverId, void* line, uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverAudioCallback, uint64_t receiverId, void* samples, uint32_t count,
                      bool squelchMuted)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverMainDisplayFftCallback, uint64_t receiverId, void* line,
                      uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverPowerMeasurementCallback, uint64_t receiverId, float smeterValue,
                      float powerMeasurement, float snr)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverGainCallback, uint64_t receiverId, float gain, uint32_t ifgr)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverOverloadCallback, uint64_t receiverId, bool overload)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverHdrModeCallback, uint64_t receiverId, bool hdrMode)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverDisconnectedCallback, uint64_t receiverId)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverPlaybackStatsCallback, uint64_t receiverId, uint32_t totalTimeSeconds,
                      uint32_t currentTimeSeconds, bool stopPlayback)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverWfmStereoCallback, uint64_t receiverId, bool stereoPllStatus)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverRdsConstellationCallback, uint64_t receiverId, void* points,
                      uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverRdsUpdateCallback, uint64_t receiverId, RdsUpdateType updateType,
                      uint16_t piCode, const char* ps, const char* radioText, const char* pty, bool isAText)
VELTRIX_CALLBACK_KIND(ICoreRadioReceiverSamOffsetCallback, uint64_t receiverId, float offset)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceFftCallback, void* line, uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceIqCallback, void* samples, uint32_t count)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceDisconnectedCallback, uint32_t reason)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceRemoteInformationCallback, uint32_t currentUsersCount,
                      uint32_t currentUserQueuePosition, uint32_t ethernetLinkSpeed, int32_t wifiRssi)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceNetworkStatisticsCallback, uint64_t bitrate, uint32_t rtt)
VELTRIX_CALLBACK_KIND(ICoreRadioDeviceParamsChangedCallback, DeviceParamsChangedType type)

#undef VELTRIX_CALLBACK_KIND

}  // namespace veltrix::native
