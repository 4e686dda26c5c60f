#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "netserver-client/netsource/CoreRadioNetworkAudioReceiver.h"

// The compact audio device (device type 3): the server runs the receivers and sends their audio,
// display lines and status; this side keeps no IQ pipeline. Receiver and device settings are
// forwarded to the server through the source; mute, routing and output device stay local because
// they act on the local audio input of each receiver.
class CoreRadioNetworkAudioDevice : public ICoreRadioDevice,
                                    public ICoreRadioSourceParamsChangeListener,
                                    public ICoreRadioReceiverAudioSink,
                                    public ICoreRadioSourceOverloadListener,
                                    public ICoreRadioSourceRemoteAudioListener,
                                    public ICoreRadioSourceRemoteRawAudioListener,
                                    public ICoreRadioSourceRemoteMainDisplayListener,
                                    public ICoreRadioSourceGainListener,
                                    public ICoreRadioSourceRemotePowerMeasurementListener,
                                    public ICoreRadioSourceDisconnectedListener,
                                    public ICoreRadioSourceRemoteWfmStereoListener,
                                    public ICoreRadioSourceRemoteRdsUpdateListener,
                                    public ICoreRadioSourceRemoteInformationListener,
                                    public ICoreRadioSourceNetworkStatisticsListener {
public:
    static constexpr uint32_t kOpenModeNotAllowed = 4;
    static constexpr double kAudioSampleRate = 48000.0;
    // Ids are searched up to here; this one itself is never handed out.
    static constexpr receiverid_t kNoFreeId = 0xffff;
    // Raw audio converts with the nearest single-precision value to 1 / 32767.5, as it was scaled.
    static constexpr float kRawAudioScale = 1.0f / 32767.5f;

    CoreRadioNetworkAudioDevice(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioNetworkAudioDevice() override;

    uint64_t GetDeviceCenterFrequency() override { return _source.GetDeviceCenterFrequency(); }
    double GetDeviceSampleRate() override { return _source.GetDeviceSampleRate(); }
    bool Start() override;
    bool Stop() override;
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override { return _source.Close(); }
    bool AddReceiver(receiverid_t* receiverId) override;
    bool RemoveReceiver(receiverid_t receiverId) override;
    void StartReceiver(receiverid_t receiverId) override;
    void StopReceiver(receiverid_t receiverId) override;
    ICoreRadioReceiver* GetReceiver(receiverid_t receiverId) override;

    bool SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) override;
    bool SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) override;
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
    bool SetReceiverAudioWfmDeemphasisIndex(receiverid_t receiverId, uint32_t index) override;
    bool SetReceiverAudioWfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioWfmHighCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAudioNfmLowCut(receiverid_t receiverId, uint32_t hz) override;
    bool SetReceiverAgcEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverAgcThreshold(receiverid_t receiverId, uint32_t threshold) override;
    bool SetReceiverAgcAttack(receiverid_t, float) override { return false; }
    bool SetReceiverAgcRelease(receiverid_t, float) override { return false; }
    bool SetReceiverAgcHold(receiverid_t, float) override { return false; }
    bool SetReceiverPowerMeasurementMode(receiverid_t receiverId,
                                         ICoreRadioReceiver::PowerMeasurementMode mode) override;
    bool SetReceiverSquelchEnable(receiverid_t receiverId, bool enable) override;
    bool SetReceiverSquelchThreshold(receiverid_t receiverId, float threshold) override;
    bool SetReceiverRdsDecoderEnable(receiverid_t receiverId, bool enable) override;
    bool AddReceiverNotch(receiverid_t, uint32_t*, uint32_t, int) override { return false; }
    bool RemoveReceiverNotch(receiverid_t, uint32_t) override { return false; }
    bool SetReceiverNotchBandwidth(receiverid_t, uint32_t, uint32_t) override { return false; }
    bool SetReceiverNotchOffset(receiverid_t, uint32_t, int) override { return false; }
    bool ResetReceiverRdsDecoder(receiverid_t receiverId) override;
    bool SetReceiverIsRbdsStandard(receiverid_t, bool) override { return false; }
    bool SetReceiverCwShiftFrequency(receiverid_t receiverId, int hz) override;
    bool SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t, bool) override { return false; }
    bool SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t, uint32_t) override { return false; }
    bool SetReceiverNoiseReductionEnable(receiverid_t receiverId, bool enable) override;

    void SetMainDisplayFftSize(uint32_t size) override;
    void SetMainDisplayFftPerSecond(uint32_t rate) override { _source.SetRemoteDisplayFftRate(rate); }
    void SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType) override {}
    void SetMainDisplayTopLevel(uint64_t client, int db) override;
    void SetMainDisplayBottomLevel(uint64_t client, int db) override;
    void SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) override;
    void SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) override;
    void SetMainDisplayOffset(uint64_t client, int64_t hz) override;
    double SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz, double bandwidthHz) override;
    void SetMainDisplayPrescaleDisable(uint64_t client) override;
    void SetWidebandNoiseBlankEnable(bool) override {}
    void SetWidebandNoiseBlankThreshold(uint32_t) override {}

    bool SetDeviceCenterFrequency(uint64_t hz) override { return _source.SetCenterFrequency(hz); }
    bool SetDeviceSampleRate(double rate) override { return _source.SetSampleRate(rate); }
    bool SetDeviceAntennaInput(uint32_t antenna) override { return _source.SetAntenna(antenna); }
    bool SetDeviceLnaState(uint32_t state) override { return _source.SetLnaState(state); }
    bool SetDeviceSetPoint(int dbfs) override { return _source.SetSetPoint(dbfs); }
    bool SetDeviceIfAgcAttack(uint32_t value) override { return _source.SetIfAgcAttack(value); }
    bool SetDeviceIfAgcDecay(uint32_t value) override { return _source.SetIfAgcDecay(value); }
    bool SetDeviceIfAgcDecayDelay(uint32_t value) override { return _source.SetIfAgcDecayDelay(value); }
    bool SetDeviceIfAgcDecayThreshold(uint32_t value) override {
        return _source.SetIfAgcDecayThreshold(value);
    }
    bool SetDeviceIfGainReduction(uint32_t db) override { return _source.SetIfGainReduction(db); }
    bool SetDeviceAgcEnable(bool enable) override { return _source.SetAgcEnable(enable); }
    bool SetDeviceDabNotch(bool enable) override { return _source.SetDabNotchEnable(enable); }
    bool SetDeviceRfNotch(bool enable) override { return _source.SetRfNotchEnable(enable); }
    bool SetDeviceLowIfEnable(bool enable) override { return _source.SetLowIfEnable(enable); }
    bool SetDeviceBiasTEnable(bool enable) override { return _source.SetBiasTEnable(enable); }
    bool SetDeviceRefClkOutput(bool enable) override { return _source.SetRefClkOutputEnable(enable); }
    bool SetDeviceHdrEnable(bool enable) override { return _source.SetHdrEnable(enable); }
    bool SetDeviceDiversityEnable(bool) override { return false; }
    bool SetDeviceDiversityAmplitude(float) override { return false; }
    bool SetDeviceDiversityPhase(float) override { return false; }
    bool SetDeviceDiversityAutoEnable(bool) override { return false; }
    bool SetDeviceDiversityAutoBandwidth(uint32_t) override { return false; }
    bool SetDeviceDiversityAutoVfoFrequency(int64_t) override { return false; }
    bool SetDeviceRepeatEnable(bool) override { return false; }
    bool SetDeviceSeek(uint32_t) override { return false; }
    bool SetDevicePpmCorrection(double) override { return false; }

    double GetDevicePpmCorrection() override { return _source.GetDevicePpmCorrection(); }
    uint32_t GetDeviceAntennaInput() override { return _source.GetAntenna(); }
    uint32_t GetDeviceAntennaMax(uint64_t frequency) override { return _source.GetAntennaMax(frequency); }
    uint32_t GetDeviceLnaState() override { return _source.GetLnaState(); }
    uint32_t GetDeviceLnaStateMax(uint64_t frequency) override { return _source.GetLnaStateMax(frequency); }
    int GetDeviceSetPoint() override { return _source.GetSetPoint(); }
    int GetDeviceSetPointMin(double sampleRate) override { return _source.GetSetPointMin(sampleRate); }
    int GetDeviceSetPointMax() override { return _source.GetSetPointMax(); }
    uint32_t GetDeviceIfAgcAttack() override { return _source.GetIfAgcAttack(); }
    uint32_t GetDeviceIfAgcDecay() override { return _source.GetIfAgcDecay(); }
    uint32_t GetDeviceIfAgcDecayDelay() override { return _source.GetIfAgcDecayDelay(); }
    uint32_t GetDeviceIfAgcDecayThreshold() override { return _source.GetIfAgcDecayThreshold(); }
    uint32_t GetDeviceIfGainReduction() override { return _source.GetIfGainReduction(); }
    bool GetDeviceAgcEnable() override { return _source.GetAgcEnable(); }
    bool GetDeviceRfNotchEnabled() override { return _source.GetRfNotchEnable(); }
    bool GetDeviceDabNotchEnabled() override { return _source.GetDabNotchEnable(); }
    bool GetDeviceLowIfEnabled() override { return _source.GetLowIfEnable(); }
    bool GetDeviceBiasTEnabled() override { return _source.GetBiasTEnable(); }
    bool GetDeviceHdrModeEnabled() override { return _source.GetHdrEnable(); }
    bool GetDeviceRefClkOutputEnabled() override { return _source.GetRefClkOutputEnable(); }
    bool GetDeviceRepeatEnabled() override { return false; }

    bool GetCanSetCenterFrequency() override { return _source.GetCanSetCenterFrequency(); }
    bool GetCanSetSampleRate() override { return true; }
    bool GetSupportsZeroIfMode() override { return _source.GetSupportsZeroIfMode(); }
    bool GetCanSetDisplayFftSize() override { return false; }
    bool GetCanSetDisplayFftRate() override { return false; }
    bool GetSupportsMultipleVrx() override { return _multipleReceivers; }
    bool GetSupportsHdr() override { return _source.GetSupportsHdr(); }
    bool GetSupportsDiversity() override { return false; }
    bool GetSupportsFullIQ() override { return false; }
    bool GetSupportsRemoteInformation() override { return true; }
    bool GetSupportsNetworkStatistics() override { return true; }
    double GetDeviceMaxSampleRate() override { return _source.GetDeviceMaxSampleRate(); }
    uint64_t GetDeviceMaxCenterFrequency() override { return _source.GetDeviceMaxCenterFrequency(); }
    bool GetHaveExclusiveControl() override { return _source.GetHaveExclusiveControl(); }
    bool GetHasMultipleAntennas() override { return _source.GetHasMultipleAntennas(); }
    bool GetHasBiasT() override { return _source.GetHasBiasT(); }
    bool GetHasRfNotch() override { return _source.GetHasRfNotch(); }
    bool GetHasDabNotch() override { return _source.GetHasDabNotch(); }
    bool GetHasRefClkOutput() override { return _source.GetHasRefClkOutput(); }
    std::list<std::string> GetAvailableAntennas() override { return _source.GetAvailableAntennas(); }
    bool GetSupportsPpmCorrection() override { return _source.GetSupportsPpmCorrection(); }
    bool GetSupportsWidebandNoiseBlanker() override { return false; }
    bool SupportsStreamSeeking() override { return false; }
    uint32_t GetDisplayFftRateMin() override { return 1; }
    uint32_t GetDisplayFftRateMax() override { return 20; }
    uint32_t GetDisplayFftRateDefault() override { return _source.GetRemoteDisplayFftRate(); }
    bool GetSupportsAuxDisplayFft() override { return false; }
    bool GetSupportsAudioFft() override { return true; }
    bool GetSupportsMpxFft() override { return false; }

    void OnParamsChanged(ParamsChangedType type) override;
    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override;
    void OnRemoteRdsUpdateReady(uint64_t receiverId, const CoreRadioRdsGroupDecoderUpdate& update) override;
    void OnRemoteInformationReady(const CoreRadioSourceRemoteInformation& information) override;
    void OnNetworkStatisticsReady(const CoreRadioSourceNetworkStatistics& statistics) override;
    void OnRemoteAudioReady(uint64_t receiverId, uint8_t* packet, uint32_t length) override;
    void OnRemoteRawAudioReady(uint64_t receiverId, int16_t* samples, uint32_t count) override;
    void OnRemoteMainDisplayReady(uint64_t receiverId, uint8_t* row, uint32_t length) override;
    void OnRemotePowerMeasurementReady(uint64_t receiverId, float value1, float value2,
                                       float value3) override;
    void OnRemoteWfmStereoChanged(uint64_t receiverId, bool stereo) override;
    void OnOverloadReady(bool overload) override;
    void OnGainReady(float gain, uint32_t value) override;
    void OnDisconnectedReady(uint32_t reason) override;

    void StartAllReceivers();
    void StopAllReceivers();
    void ConfigureAllReceivers() {}

    // Events from the server for receivers this device does not have.
    uint64_t GetUnknownReceiverEvents() const { return _unknownReceiverEvents; }

private:
    void RegisterListeners();
    void UnregisterListeners();
    // The receiver under the id; the receiver mutex must be held.
    CoreRadioNetworkAudioReceiver* Find(uint64_t receiverId);
    void ReleaseId(receiverid_t receiverId);
    template <typename Event>
    void WithReceiver(uint64_t receiverId, Event&& event);

    std::mutex _receiversMutex;
    std::map<receiverid_t, CoreRadioNetworkAudioReceiver*> _receivers;
    std::mutex _idMutex;
    std::set<receiverid_t> _ids;
    std::atomic<uint32_t> _displayWidth{0};
    bool _multipleReceivers = false;
    std::vector<float> _rawAudio;  // used under the receiver mutex
    std::atomic<uint64_t> _unknownReceiverEvents{0};
};
