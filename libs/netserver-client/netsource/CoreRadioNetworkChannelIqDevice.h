/*
 * Declares a device that joins two roles: the control interface through which receivers are added,
 * tuned and adjusted, and a listener on the source that feeds them. Control calls look up a
 * receiver by id and act on it, on the server, or on both, while the listener methods carry
 * samples, display rows and front-end news back to the receivers. Listening begins in the
 * constructor and ends in the destructor, so it does not depend on Start or Stop.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "netserver-client/netsource/CoreRadioNetworkChannelIqReceiver.h"
#include "netserver-client/netsource/CoreRadioNetworkDeviceBase.h"

// The channel-IQ network device (device type 4): the server cuts one channel per receiver at a
// power-of-two decimation this side chooses, and every receiver runs the full local pipeline on
// it. Receiver DSP settings stay local; device and display settings go to the server.
class CoreRadioNetworkChannelIqDevice
    : public CoreRadioNetworkReceiverDevice<CoreRadioNetworkChannelIqReceiver>,
      public ICoreRadioSourceParamsChangeListener,
      public ICoreRadioSourceOverloadListener,
      public ICoreRadioSourceRemoteMainDisplayListener,
      public ICoreRadioSourceGainListener,
      public ICoreRadioSourceGainCorrectionListener,
      public ICoreRadioSourceRemotePowerMeasurementListener,
      public ICoreRadioSourceRemoteChannelIqListener,
      public ICoreRadioSourceRemoteCompressedChannelIqListener,
      public ICoreRadioSourceRemoteNoiseFloorListener {
public:
    // Goes to the shared open routine together with the channel-IQ permission, as the code for a
    // server that does not allow this mode.
    static constexpr uint32_t kOpenModeNotAllowed = 3;

    // The source is kept by reference and used again by the destructor to unregister, so it must
    // outlive the device.
    CoreRadioNetworkChannelIqDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkChannelIqDevice() override;

    bool Start() override;
    // Keeps the receivers and their settings; a later Start configures and starts them again.
    bool Stop() override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    // The id is written only on success. A null pointer, no free id or a failed audio input
    // returns false and leaves the caller's variable alone.
    bool AddReceiver(receiverid_t* receiverId) override;
    bool RemoveReceiver(receiverid_t receiverId) override;
    // Stops and restarts a running device, so audio is interrupted on every receiver.
    bool SetDeviceSampleRate(double rate) override;

    // Takes the absolute frequency to listen to; the distance from the device's centre is worked
    // out inside.
    bool SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) override;
    bool SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) override;
    // A change into or out of wideband FM rebuilds the channel and interrupts the receiver; any
    // other change is made in place.
    bool SetReceiverDemodulator(receiverid_t receiverId,
                                ICoreRadioReceiver::Demodulator demodulator) override;
    bool SetReceiverAudioVolume(receiverid_t receiverId, uint32_t percent) override;
    bool SetReceiverAudioMute(receiverid_t receiverId, bool mute) override;
    bool SetReceiverAudioRouting(receiverid_t receiverId,
                                 CoreRadioAudioRoutingProcessor::RoutingMode mode) override;
    bool SetReceiverAudioOutputDevice(receiverid_t receiverId, int device) override;
    bool SetReceiverAudioFilterEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAudioLimitersEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAudioAmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioSsbLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioWfmStereoEnable(receiverid_t receiverId, bool enable) override;
    // The index is the time constant in microseconds, and a value above 127 is refused before the
    // receiver is looked up.
    bool SetReceiverAudioWfmDeemphasisIndex(receiverid_t receiverId, uint32_t index) override;
    bool SetReceiverAudioWfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioWfmHighCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioNfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAgcEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAgcThreshold(receiverid_t receiverId, uint32_t threshold) override;
    bool SetReceiverAgcAttack(receiverid_t receiverId, float value) override;
    bool SetReceiverAgcRelease(receiverid_t receiverId, float value) override;
    bool SetReceiverAgcHold(receiverid_t receiverId, float value) override;
    bool SetReceiverPowerMeasurementMode(receiverid_t receiverId,
                                         ICoreRadioReceiver::PowerMeasurementMode mode) override;
    bool SetReceiverSquelchEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverSquelchThreshold(receiverid_t receiverId, float threshold) override;
    bool SetReceiverRdsDecoderEnable(receiverid_t receiverId, bool enable) override;
    bool AddReceiverNotch(receiverid_t receiverId, uint32_t* notchId, uint32_t bandwidth,
                          int offset) override;
    bool RemoveReceiverNotch(receiverid_t receiverId, uint32_t notchId) override;
    bool SetReceiverNotchBandwidth(receiverid_t receiverId, uint32_t notchId, uint32_t bandwidth) override;
    bool SetReceiverNotchOffset(receiverid_t receiverId, uint32_t notchId, int offset) override;
    bool ResetReceiverRdsDecoder(receiverid_t receiverId) override;
    bool SetReceiverIsRbdsStandard(receiverid_t receiverId, bool isRbds) override;
    bool SetReceiverCwShiftFrequency(receiverid_t receiverId, int hz) override;
    bool SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t receiverId, uint32_t threshold) override;
    bool SetReceiverNoiseReductionEnable(receiverid_t receiverId, bool enable) override;

    // Audio and multiplex spectra are possible here because demodulation runs on this side, where
    // those signals exist.
    bool GetSupportsAuxDisplayFft() override { return true; }
    bool GetSupportsAudioFft() override { return true; }
    bool GetSupportsMpxFft() override { return true; }

    // From here to OnGainCorrectionReady the methods are called by the source, possibly on its own
    // threads, while control calls run elsewhere.
    void OnParamsChanged(ParamsChangedType type) override;
    void OnRemoteChannelIqReady(uint64_t receiverId, complex_t* samples, uint32_t count) override;
    void OnRemoteCompressedChannelIqReady(uint64_t receiverId, uint8_t* data, uint32_t length) override;
    void OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row, uint32_t length) override;
    void OnRemotePowerMeasurementReady(uint64_t receiverId, float value1, float value2,
                                       float value3) override;
    void OnRemoteNoiseFloorReady(uint64_t receiverId, float floor, uint32_t width) override;
    void OnOverloadReady(bool overload) override;
    void OnGainReady(float gain, uint32_t value) override;
    void OnGainCorrectionReady(float db) override;

    // Chooses the receiver's channel, tells the server and configures the receiver for it.
    bool ConfigureReceiver(CoreRadioNetworkChannelIqReceiver& receiver);
    // Needs to run again after anything that alters the device rate or a receiver's wanted
    // bandwidth, since both decide the decimation.
    void ConfigureAllReceivers();

private:
    // Calls `apply` on each of the source's listener lists this device is on.
    template <typename Apply>
    void ForEachListenerList(Apply&& apply);
    void RegisterListeners();
    // Must come before the receivers are deleted, since it waits for a notification that is still
    // running.
    void UnregisterListeners();
    // Callers hold the receiver mutex.
    bool StartLocked();
    // Locks nothing itself, so that SetDeviceSampleRate can stop, change the rate and start again
    // under a single lock.
    bool StopLocked();

    // Read and written only with the receiver mutex held, so a plain bool is enough.
    bool _started = false;
    // Atomic because the source's notification writes it without taking the mutex here, while
    // ConfigureReceiver may read it on a control thread. It starts at 0 dB, meaning no correction
    // until the source reports one.
    std::atomic<float> _gainCorrection{0.0f};
};
