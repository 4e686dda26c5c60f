#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "device/CoreRadioDeviceDiversity.h"
#include "interfaces/ICoreRadioSource.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"
#include "tolvan/quensa_api/src/quensa_api_types.h"

// The hardware source of the Tolvan front ends (source kind "Tolvan"), driving the in-process
// device service through its client calls: it lists the attached front ends, opens one by serial
// number, keeps every receiver setting in its own fields, copies them into the service's parameter
// block and asks the service to apply them, and turns the service's 16-bit blocks into complex
// float blocks for its IQ listeners.
//
// One subclass per model answers the capability questions and applies the model-only controls
// through the eight Update/Initialise hooks; in this class they do nothing and return false.
//
// Threads: setters, Open, Start, Stop and Close come from the engine's control threads; the
// stream callbacks arrive on the service's stream thread and events on its event thread. A
// frequency or gain-reduction change waits (at most 700 ms, scaled by the service's test time
// scale) for the previous one to be confirmed by the stream.
class CoreRadioTolvanSourceBase : public ICoreRadioSource {
public:
    static constexpr uint32_t kOpenSuccess = 0;
    static constexpr uint32_t kOpenAlreadyOpen = 2;
    static constexpr uint32_t kOpenFailed = 8;
    static constexpr uint32_t kMaxDevices = 16;
    static constexpr uint32_t kConfirmationWaitMs = 700;
    // The service's low-IF path delivers 2 MS/s, which its decimator divides by 2 to 32.
    static constexpr double kLowIfOutputRate = 2000000.0;
    static constexpr uint32_t kLargestDecimation = 32;

    // A new source for a model code (1 TolvanB, 2 TolvanD, 3 TolvanF, 4 TolvanE single tuner,
    // 5 TolvanE dual tuner, 6 TolvanC, 7 TolvanG, 8 TolvanN); any other code gives this class,
    // which the engine only uses to enumerate. The kind is not looked at; the caller owns it.
    static CoreRadioTolvanSourceBase* Activate(const std::string& kind, uint32_t modelCode);
    static std::string GetDeviceNameFromVersion(int hardwareVersion);
    // The model code (device-list breadcrum) of a listed front end that is not a TolvanE.
    static int32_t GetModelCodeFromVersion(int hardwareVersion);
    // The decimation the service applies to a requested rate below 2 MS/s (1: none), and the
    // rate it then delivers; rates from 2 MS/s up are delivered as asked.
    static uint32_t GetDecimationFactor(double sampleRate);
    static double GetDeliveredSampleRate(double sampleRate);

    static void StreamCallbackAFn(int16_t* xi, int16_t* xq, quensa_api_StreamCbParamsT* params,
                                  uint32_t numSamples, uint32_t reset, void* context);
    static void StreamCallbackBFn(int16_t* xi, int16_t* xq, quensa_api_StreamCbParamsT* params,
                                  uint32_t numSamples, uint32_t reset, void* context);
    static void EventCallbackFn(quensa_api_EventT eventId, quensa_api_TunerSelectT tuner,
                                quensa_api_EventParamsT* params, void* context);

    CoreRadioTolvanSourceBase();
    // Closes a source that is still open, so that no service callback outlives it.
    ~CoreRadioTolvanSourceBase() override;

    std::string GetSourceId() override { return "Tolvan"; }
    // Replaces the list's contents with one entry per listed front end (two for a TolvanE); a
    // failing service leaves the list as it was (false).
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    // 0 opened, 2 already open, 8 any failure (the front end is then free again).
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;

    bool EnumerateDevice(const std::string& id);

    uint64_t GetDeviceCenterFrequency() override { return _centerFrequency; }
    bool SetCenterFrequency(uint64_t hz) override;
    // Stores the rate the service will deliver for the request (see GetDeliveredSampleRate).
    bool SetSampleRate(double rate) override;
    bool SetPpmCorrection(double ppm) override;
    double GetDeviceSampleRate() override { return _sampleRate; }
    double GetDevicePpmCorrection() override { return _ppmCorrection; }

    bool SetAgcEnable(bool enable) override;
    bool GetAgcEnable() override { return _agcEnable; }
    bool SetDabNotchEnable(bool enable) override;
    bool GetDabNotchEnable() override { return _dabNotchEnable; }
    bool SetRfNotchEnable(bool enable) override;
    bool GetRfNotchEnable() override { return _rfNotchEnable; }
    bool SetAntenna(uint32_t antenna) override;
    uint32_t GetAntenna() override { return _antenna; }
    bool SetBiasTEnable(bool enable) override;
    bool GetBiasTEnable() override { return _biasTEnable; }
    bool SetLnaState(uint32_t state) override;
    uint32_t GetLnaState() override { return _lnaState; }
    bool SetSetPoint(int dbfs) override;
    int GetSetPoint() override { return _setPoint; }
    int GetSetPointMin(double sampleRate) override;
    int GetSetPointMax() override { return -20; }
    bool SetIfGainReduction(uint32_t db) override;
    uint32_t GetIfGainReduction() override { return _ifGainReduction; }
    bool SetIfAgcAttack(uint32_t value) override;
    bool SetIfAgcDecay(uint32_t value) override;
    bool SetIfAgcDecayDelay(uint32_t value) override;
    bool SetIfAgcDecayThreshold(uint32_t value) override;
    uint32_t GetIfAgcAttack() override { return _ifAgcAttack; }
    uint32_t GetIfAgcDecay() override { return _ifAgcDecay; }
    uint32_t GetIfAgcDecayDelay() override { return _ifAgcDecayDelay; }
    uint32_t GetIfAgcDecayThreshold() override { return _ifAgcDecayThreshold; }
    bool GetLowIfEnable() override { return _lowIfMode; }
    bool SetHdrEnable(bool enable) override;
    bool GetHdrEnable() override { return _hdrEnable; }
    // 200, 500, 1200 or 1700 kHz; any other value is refused.
    bool SetHdrBandwidth(uint32_t kHz) override;
    uint32_t GetHdrBandwidth() override;
    bool SetRefClkOutputEnable(bool enable) override;
    bool GetRefClkOutputEnable() override { return _refClkOutput; }

    bool SetDiversityEnable(bool enable) override;
    bool GetDiversityEnable() override { return _diversityEnable; }
    bool SetDiversityAmplitude(float amplitude) override;
    bool SetDiversityPhase(float phase) override;
    bool SetDiversityAutoEnable(bool enable) override;
    bool SetDiversityAutoBandwidth(uint32_t bandwidth) override;
    bool SetDiversityAutoVfoFrequency(int64_t frequency) override;

    std::vector<double> GetSupportedRates() override { return {}; }
    double GetDefaultRate() override { return 1000000.0; }
    bool GetSupportsPpmCorrection() override { return true; }
    bool SupportsStreamSeeking() override { return false; }
    std::list<std::string> GetAntennaSetList(uint8_t model) override;

    // Answered by the models.
    uint32_t GetAntennaMax(uint64_t frequency) override { return 0; }
    uint32_t GetLnaStateMax(uint64_t frequency) override { return 0; }
    bool GetCanSetCenterFrequency() override { return false; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetHasBiasT() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRfNotch() override { return false; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHaveExclusiveControl() override { return false; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    uint8_t GetHardwareModelNumber() override { return 0; }
    bool GetSupportsZeroIfMode() override { return false; }
    bool GetCanSetSampleRate() override { return false; }

    // The stream and event handlers, called through the static callbacks.
    void SamplesReady(uint32_t tunerIndex, int16_t* xi, int16_t* xq, quensa_api_StreamCbParamsT* params,
                      uint32_t count, uint32_t reset);
    void TolvanEvent(quensa_api_EventT kind, quensa_api_TunerSelectT tuner, quensa_api_EventParamsT* params);

    // The record of the opened front end (tuner and dual-tuner mode as the service set them).
    const quensa_api_DeviceT& GetDeviceRecord() const { return _device; }
    bool IsOpened() const { return _opened; }
    bool IsStreaming() const { return _streaming; }

protected:
    // Model hooks.
    virtual bool UpdateHdrBandwidth() { return false; }
    virtual bool UpdateAntenna() { return false; }
    virtual bool UpdateDabNotch() { return false; }
    virtual bool UpdateRfNotch() { return false; }
    virtual bool UpdateBiasT() { return false; }
    virtual bool UpdateRefClkOutput() { return false; }
    virtual bool UpdateTunerMode(quensa_api_TolvanEModeT mode) { return false; }
    virtual bool InitialiseDevice() { return false; }

    // The service's parameter block of the opened device (null pointers before Open). Read
    // afresh each time: a dual-tuner mode switch or a tuner swap replaces its parts.
    quensa_api_DevParamsT* DeviceParams() const;
    quensa_api_RxChannelParamsT* ChannelA() const;
    quensa_api_RxChannelParamsT* ChannelB() const;
    bool HasParameterBlock() const { return _params.load() != nullptr; }
    // The tuner part the stream is set up on: tuner B's when the selected tuner is B, else A's.
    quensa_api_RxChannelParamsT* ActiveTunerPart() const;
    // The part single settings go to: tuner A's when the selected tuner is A or both, else B's.
    quensa_api_RxChannelParamsT* SelectedTunerPart() const;
    uint32_t SelectedTuner() const { return _device.tuner; }
    uint32_t TolvanEMode() const { return _device.tolvanEMode; }
    // Sends an update of the selected tuner; true when the service accepted it.
    bool SendUpdate(uint32_t reason, uint32_t reasonExt);
    // A hook's ending once its field is written: true when not streaming, else whether the
    // service took the update.
    bool CommitUpdate(uint32_t reason, uint32_t reasonExt) {
        return !_streaming || SendUpdate(reason, reasonExt);
    }
    // Moves a single-tuner TolvanE's stream to its other tuner; true when the service did.
    bool SwapActiveTuner(quensa_api_TolvanE_AmPortSelectT amPort);

    uint32_t Antenna() const { return _antenna; }
    uint32_t HdrBandwidthIndex() const { return _hdrBandwidthIndex; }
    bool HdrEnabled() const { return _hdrEnable; }
    bool BiasTEnabled() const { return _biasTEnable; }
    bool RfNotchEnabled() const { return _rfNotchEnable; }
    bool DabNotchEnabled() const { return _dabNotchEnable; }
    bool RefClkOutputEnabled() const { return _refClkOutput; }

    // Whether stream blocks are passed on (Start sets it, Stop clears it); a test source sets it
    // to hand in blocks without a stream.
    void SetSamplesEnabled(bool enable) { _samplesEnabled = enable; }

    // The service's device list and parameter fetch; a test source replaces them (to list
    // records no bus shows, or to fail an Open after selection).
    virtual quensa_api_ErrT FetchDevices(quensa_api_DeviceT* records, uint32_t* count, uint32_t maxCount);
    virtual quensa_api_ErrT FetchDeviceParams(void* dev, quensa_api_DeviceParamSetT** params);

private:
    // Writes the rate settings into the parameter block; true when the service must also
    // reprogram its sample frequency.
    bool ConfigureSampleRate();
    bool UpdateSampleRate();
    bool UpdateCenterFrequency();
    bool UpdateGainReduction();
    bool UpdateDiversity();
    bool ApplyPpmCorrection();
    // A setter of the AGC and gain group: writes the field when streaming and sends the reason.
    template <typename Write>
    bool UpdateStreamingSetting(uint32_t reason, Write write);
    // Waits for the previous frequency (or gain) change; cancels it in the service when it is
    // not confirmed in time.
    void WaitUpdate(bool gain);
    bool IsDualTunerSlave() const;
    bool IsDualTunerMaster() const;
    // Releases the selected device and this source's use of the API.
    void ReleaseSelection();
    void Publish(uint32_t count);

    double _sampleRate = 2000000.0;
    uint64_t _centerFrequency = 100000000;
    bool _opened = false;
    std::atomic<bool> _streaming{false};
    uint32_t _openOption = 0;
    quensa_api_DeviceT _device{};
    std::atomic<quensa_api_DeviceParamSetT*> _params{nullptr};
    // Stream thread only: the conversion block, grown to the largest block seen.
    CoreRadioBuffer<complex_t> _conversion;
    quensa_api_CallbackFnsT _callbacks{&StreamCallbackAFn, &StreamCallbackBFn, &EventCallbackFn};
    uint32_t _antenna = 0;
    uint32_t _hdrBandwidthIndex = 3;
    bool _agcEnable = true;
    bool _hdrEnable = false;
    bool _biasTEnable = false;
    bool _rfNotchEnable = false;
    bool _dabNotchEnable = false;
    uint8_t _lnaState = 0;
    int32_t _setPoint = -30;
    uint8_t _ifGainReduction = 59;
    bool _lowIfMode = false;
    bool _refClkOutput = false;
    uint32_t _ifAgcAttack = 500;
    uint32_t _ifAgcDecay = 500;
    uint32_t _ifAgcDecayDelay = 200;
    uint32_t _ifAgcDecayThreshold = 5;
    std::mutex _rfUpdateMutex;
    std::condition_variable _rfUpdateDone;
    std::mutex _gainUpdateMutex;
    std::condition_variable _gainUpdateDone;
    bool _rfUpdatePending = false;
    bool _gainUpdatePending = false;
    // Event thread only.
    double _currentGain = 0.0;
    double _gainCorrection = 0.0;
    bool _overload = false;
    double _ppmCorrection = 0.0;
    std::atomic<bool> _diversityEnable{false};
    std::atomic<bool> _samplesEnabled{false};
    // One disconnection report per opening, however many removal or failure events follow.
    std::atomic<bool> _disconnectReported{false};
    CoreRadioDeviceDiversity _diversity;
};
