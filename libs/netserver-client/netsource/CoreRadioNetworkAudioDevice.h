/*
 * Presents server-run receivers through the same device interface as local ones. The setters fall
 * into three groups: those forwarded to the source, those applied on this side, and those refused
 * inline with false because this device does not offer them. The On... methods are the way back,
 * called by the source while the device is on its listener lists. Callers open the device and add
 * receivers through it, and each later call names a receiver by the id that AddReceiver gave out.
 */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "netserver-client/netsource/CoreRadioNetworkAudioReceiver.h"
#include "netserver-client/netsource/CoreRadioNetworkDeviceBase.h"

// The compact audio device (device type 3): the server runs the receivers and sends their audio,
// display lines and status; this side keeps no IQ pipeline. Receiver and device settings are
// forwarded to the server through the source; mute, routing and output device stay local because
// they act on the local audio input of each receiver.
class CoreRadioNetworkAudioDevice : public CoreRadioNetworkReceiverDevice<CoreRadioNetworkAudioReceiver>,
                                    public ICoreRadioSourceParamsChangeListener,
                                    public ICoreRadioSourceOverloadListener,
                                    public ICoreRadioSourceRemoteAudioListener,
                                    public ICoreRadioSourceRemoteRawAudioListener,
                                    public ICoreRadioSourceRemoteMainDisplayListener,
                                    public ICoreRadioSourceGainListener,
                                    public ICoreRadioSourceRemotePowerMeasurementListener,
                                    public ICoreRadioSourceRemoteWfmStereoListener,
                                    public ICoreRadioSourceRemoteRdsUpdateListener {
public:
    // Handed to the shared open path together with the allowAudio permission.
    static constexpr uint32_t kOpenModeNotAllowed = 4;

    // The source is used up to the destructor, which still unregisters from it, so it must live
    // longer than the device.
    CoreRadioNetworkAudioDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkAudioDevice() override;

    // Starts the receivers already in the map, then the source; Stop keeps the same order.
    bool Start() override;
    bool Stop() override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    // On success the variable receives a nonzero id. A null pointer gives false, and on any
    // failure the variable is left as it was.
    bool AddReceiver(receiverid_t* receiverId) override;
    // False for an unknown id, but also when the source refuses after the local receiver has been
    // deleted.
    bool RemoveReceiver(receiverid_t receiverId) override;

    // For forwarded settings the result is the source's answer.
    bool SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) override;
    bool SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) override;
    // Changes the local receiver as well as the remote one, so the id must be known here.
    bool SetReceiverDemodulator(receiverid_t receiverId,
                                ICoreRadioReceiver::Demodulator demodulator) override;
    // Applied by the server. AddReceiver switches off the gain of the local input where it can, so
    // the volume does not act twice.
    bool SetReceiverAudioVolume(receiverid_t receiverId, uint32_t percent) override;
    // This and the next two act on the receiver's local audio input without a call to the source.
    bool SetReceiverAudioMute(receiverid_t receiverId, bool mute) override;
    bool SetReceiverAudioRouting(receiverid_t receiverId,
                                 CoreRadioAudioRoutingProcessor::RoutingMode mode) override;
    bool SetReceiverAudioOutputDevice(receiverid_t receiverId, int device) override;
    bool SetReceiverAudioFilterEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAudioLimitersEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAudioAmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioSsbLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioWfmStereoEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAudioWfmDeemphasisIndex(receiverid_t receiverId, uint32_t index) override;
    bool SetReceiverAudioWfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioWfmHighCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioNfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAgcEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAgcThreshold(receiverid_t receiverId, uint32_t threshold) override;
    // The AGC has only its switch and threshold here; false tells the caller that the time
    // settings changed nothing.
    bool SetReceiverAgcAttack(receiverid_t, float) override { return false; }
    bool SetReceiverAgcRelease(receiverid_t, float) override { return false; }
    bool SetReceiverAgcHold(receiverid_t, float) override { return false; }
    bool SetReceiverPowerMeasurementMode(receiverid_t receiverId,
                                         ICoreRadioReceiver::PowerMeasurementMode mode) override;
    bool SetReceiverSquelchEnable(receiverid_t receiverId, bool enable) override;
    // Fractions are dropped, and NaN, infinities and magnitudes above 2.0e9 give false without
    // reaching the source.
    bool SetReceiverSquelchThreshold(receiverid_t receiverId, float threshold) override;
    bool SetReceiverRdsDecoderEnable(receiverid_t receiverId, bool enable) override;
    // Notches are refused as a group. The output pointer is not written, so a caller must not read
    // a notch id after false.
    bool AddReceiverNotch(receiverid_t, uint32_t*, uint32_t, int) override { return false; }
    bool RemoveReceiverNotch(receiverid_t, uint32_t) override { return false; }
    bool SetReceiverNotchBandwidth(receiverid_t, uint32_t, uint32_t) override { return false; }
    bool SetReceiverNotchOffset(receiverid_t, uint32_t, int) override { return false; }
    bool ResetReceiverRdsDecoder(receiverid_t receiverId) override;
    bool SetReceiverIsRbdsStandard(receiverid_t, bool) override { return false; }
    bool SetReceiverCwShiftFrequency(receiverid_t receiverId, int hz) override;
    bool SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t, bool) override { return false; }
    bool SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t, uint32_t) override { return false; }
    // Handled by the local receiver, unlike the narrowband noise blanker above, which is refused.
    bool SetReceiverNoiseReductionEnable(receiverid_t receiverId, bool enable) override;

    // From here on the source is the caller, possibly on its own threads, and it may call as soon
    // as the constructor has registered the device.
    void OnParamsChanged(ParamsChangedType type) override;
    void OnRemoteRdsUpdateReady(uint64_t receiverId, const CoreRadioRdsGroupDecoderUpdate& update) override;
    void OnRemoteAudioReady(uint64_t receiverId, uint8_t* packet, uint32_t length) override;
    // Despite its type, samples may be unaligned, so it must be read bytewise and not
    // dereferenced.
    void OnRemoteRawAudioReady(uint64_t receiverId, int16_t* samples, uint32_t count) override;
    void OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row, uint32_t length) override;
    void OnRemotePowerMeasurementReady(uint64_t receiverId, float value1, float value2,
                                       float value3) override;
    void OnRemoteWfmStereoChanged(uint64_t receiverId, bool stereo) override;
    // This and OnGainReady carry no receiver id and are passed to the receivers in a loop.
    void OnOverloadReady(bool overload) override;
    void OnGainReady(float gain, uint32_t value) override;

    // Does nothing, as AddReceiver configures each receiver when it creates it.
    void ConfigureAllReceivers() {}

private:
    // Calls `apply` on each of the source's listener lists this device is on.
    template <typename Apply>
    void ForEachListenerList(Apply&& apply);
    // Both go through ForEachListenerList, so neither can miss a list that the other covers.
    void RegisterListeners();
    void UnregisterListeners();
    // Float copy of the latest raw block, shared by all receivers and as long as the largest block
    // so far.
    std::vector<float> _rawAudio;  // used under the receiver mutex
};
