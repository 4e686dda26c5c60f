/*
 * Declares the abstract interfaces that the engine's callback adapters call, together with the two
 * enumerations those calls carry. A class implements the interfaces it needs, passes itself to the
 * matching Create operation of ICoreRadioBackend and gets back a token that is then set on a
 * device or a receiver. Where an operation takes an id, one listener object can serve several
 * sources and tell them apart. Operations without an id give no hint of the source, so a listener
 * that serves two devices needs a separate object for each.
 */
#pragma once

// The listener interfaces through which the engine's callbacks reach the controllers, one
// operation each. Which thread calls each one is the callback adapters' business: display rows and
// meter values arrive on engine threads, audio, IQ, RDS, SAM offset and disconnects on the
// user-interface thread. Arrays are valid for the length of the call only.

#include <cstdint>
#include <span>
#include <string>

namespace veltrix {

// Passed with each RDS update. The PI code, the three texts and the A/B text flag are arguments of
// every call whatever this value is, so a listener must look at it before it takes over any of
// them.
enum class RdsUpdateType : int32_t { Reset = 0, PiCode = 1, Ps = 2, RadioText = 3, Pty = 4 };

// Says which setting changed but not its new value, which has to be read back through the backend,
// for example with GetDeviceCenterFrequency after CenterFrequency. Numbering starts at 1, so a
// zeroed value matches no entry.
enum class DeviceParamsChangedType : int32_t {
    CenterFrequency = 1,
    SampleRate = 2,
    AntennaInput = 3,
    AgcEnable = 4,
    IfGainReduction = 5,
    LnaState = 6,
    RfNotch = 7,
    DabNotch = 8,
    RefClockEnable = 9,
    TunerMode = 10,
    BiasT = 11,
    ExclusiveControl = 12,
    SetPoint = 13,
    IfAgcAttack = 14,
    IfAgcDecay = 15,
    IfAgcDecayDelay = 16,
    IfAgcDecayThreshold = 17,
    HdrEnable = 18,
};

class IMainDisplayFftListener {
public:
    // Virtual, so that an implementation can be destroyed through a pointer to the interface.
    virtual ~IMainDisplayFftListener() = default;
    virtual void OnMainDisplayFftReady(std::span<const uint8_t> bins) = 0;
};

class IAuxDisplayFftListener {
public:
    virtual ~IAuxDisplayFftListener() = default;
    virtual void OnAuxDisplayFftReady(uint64_t id, std::span<const uint8_t> bins) = 0;
};

class IReceiverAudioFftListener {
public:
    virtual ~IReceiverAudioFftListener() = default;
    virtual void OnReceiverAudioFftReady(uint64_t id, std::span<const uint8_t> bins) = 0;
};

class IReceiverMpxFftListener {
public:
    virtual ~IReceiverMpxFftListener() = default;
    virtual void OnReceiverMpxFftReady(uint64_t id, std::span<const uint8_t> bins) = 0;
};

class IPowerMeasurementListener {
public:
    virtual ~IPowerMeasurementListener() = default;
    virtual void OnPowerMeasurementReady(uint64_t id, float smeterValue, float powerMeasurement,
                                         float snr) = 0;
};

class IOverloadListener {
public:
    virtual ~IOverloadListener() = default;
    virtual void OnOverloadReady(uint64_t id, bool overload) = 0;
};

class IHdrModeListener {
public:
    virtual ~IHdrModeListener() = default;
    virtual void OnHdrModeReady(uint64_t id, bool hdrMode) = 0;
};

class IDeviceIqListener {
public:
    virtual ~IDeviceIqListener() = default;
    virtual void OnDeviceIqReady(std::span<const float> samples) = 0;
};

class IDeviceParamsChangedListener {
public:
    virtual ~IDeviceParamsChangedListener() = default;
    virtual void OnDeviceParamsChanged(DeviceParamsChangedType type) = 0;
};

class IWfmStereoListener {
public:
    virtual ~IWfmStereoListener() = default;
    virtual void OnWfmStereoChange(uint64_t id, bool stereoPllStatus) = 0;
};

class IGainListener {
public:
    virtual ~IGainListener() = default;
    virtual void OnGainReady(uint64_t id, float gain, uint32_t ifgr) = 0;
};

// The mute state comes with the samples it applies to, so a listener needs no separate squelch
// notice to keep in step.
class IReceiverAudioListener {
public:
    virtual ~IReceiverAudioListener() = default;
    virtual void OnReceiverAudioReady(uint64_t id, std::span<const float> audio, bool squelchMuted) = 0;
};

// Both times are whole seconds, the same unit that SetDeviceSeek takes.
class IPlaybackStatsListener {
public:
    virtual ~IPlaybackStatsListener() = default;
    virtual void OnPlaybackStatsReady(uint64_t id, uint64_t totalTimeSeconds, uint64_t currentTimeSeconds,
                                      bool stopPlayback) = 0;
};

class IReceiverRdsConstellationListener {
public:
    virtual ~IReceiverRdsConstellationListener() = default;
    virtual void OnReceiverRdsConstellationReady(uint64_t id, std::span<const float> points) = 0;
};

// The texts are passed by reference, so a listener that keeps one must copy it.
class IReceiverRdsUpdateListener {
public:
    virtual ~IReceiverRdsUpdateListener() = default;
    virtual void OnReceiverRdsUpdateReady(uint64_t id, RdsUpdateType updateType, uint16_t piCode,
                                          const std::string& ps, const std::string& radioText,
                                          const std::string& pty, bool isAText) = 0;
};

// The reason is a plain number; GetDisconnectReasonMessage in ICoreRadioBackend turns it into text
// for the user.
class IDeviceDisconnectedListener {
public:
    virtual ~IDeviceDisconnectedListener() = default;
    virtual void OnDeviceDisconnectedReady(uint32_t reason) = 0;
};

class IReceiverSamOffsetListener {
public:
    virtual ~IReceiverSamOffsetListener() = default;
    virtual void OnReceiverSamOffsetReady(uint64_t id, float offset) = 0;
};

// wifiRssi is signed because received signal strength is normally given in negative dBm.
class IDeviceRemoteInformationListener {
public:
    virtual ~IDeviceRemoteInformationListener() = default;
    virtual void OnDeviceRemoteInformationReady(uint32_t currentUsersCount, uint32_t currentUserQueuePosition,
                                                uint32_t ethernetLinkSpeed, int32_t wifiRssi) = 0;
};

class IDeviceNetworkStatisticsListener {
public:
    virtual ~IDeviceNetworkStatisticsListener() = default;
    virtual void OnDeviceNetworkStatisticsReady(uint64_t bitrate, uint32_t rtt) = 0;
};

// A settings section that the engine could not write to its settings file.
class ISettingsWriteListener {
public:
    virtual ~ISettingsWriteListener() = default;
    virtual void OnSettingsWriteFailed(const std::string& section) = 0;
};

}  // namespace veltrix
