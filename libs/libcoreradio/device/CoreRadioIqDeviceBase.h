#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "blanker/CoreRadioNoiseBlanker.h"
#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/ICoreRadioFftDownconvert.h"
#include "channelizer/ICoreRadioFftDownconvertListener.h"
#include "device/CoreRadioReceiverEntry.h"
#include "display/CoreRadioDeviceFft.h"
#include "interfaces/ICoreRadioDevice.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "interfaces/ICoreRadioSource.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "threading/CoreRadioBuffer.h"

// The device over a source that delivers the full stream of complex samples (a front end, an IQ
// recording, a remote server in full-IQ mode). It listens to the source, owns the device-wide path
// (wideband noise blanker, FFT worker, main display FFT, full-IQ callback) and the receiver table:
// for each receiver id its down-converter and its CoreRadioIqReceiver.
//
// Data path: source thread -> OnIqReady -> FFT worker (and display FFT, full-IQ callback);
// FFT worker thread -> OnFftBurstReady -> every down-converter; down-converter thread ->
// OnDownconvertedIqReady -> its receiver; receiver thread -> OnAudioReady -> audio function.
//
// Locking: the receiver-table mutex is held for every sample delivery through the table and for
// every per-receiver operation, but never while a receiver or down-converter is stopped or
// destroyed (the entry is taken out first), nor while a report reaches a host callback (the
// receiver is pinned instead, see ReportToReceivers; pins have a mutex of their own, so that a
// report never waits for a sample delivery blocked on a full receiver input). The id mutex guards only the id
// table and is never held with the receiver-table mutex. Display-FFT client operations are made while holding
// neither. Start, Stop and SetDeviceSampleRate walk the table without the mutex: the owner serialises them
// with the operations that change the table.
//
// Teardown: Stop stops the source first, then the pipeline. Shutdown (by the owner before it
// deletes the device, by the destructors otherwise) stops a device that is still started and
// removes every receiver that is still in the table before it lets go of the source, so no
// receiver or down-converter thread outlives the device or sees a part of it destroyed.
class CoreRadioIqDeviceBase : public ICoreRadioDevice,
                              public ICoreRadioReceiverAudioSink,
                              public ICoreRadioSourceIqListener,
                              public ICoreRadioSourceGainCorrectionListener,
                              public ICoreRadioSourceOverloadListener,
                              public ICoreRadioSourceGainListener,
                              public ICoreRadioSourceHdrModeListener,
                              public ICoreRadioSourceDisconnectedListener,
                              public ICoreRadioFftDownconvertListener,
                              public ICoreRadioSourcePlaybackStatsListener {
public:
    static constexpr double kAudioSampleRate = 48000.0;
    static constexpr receiverid_t kMaxReceiverId = 65534;
    static constexpr uint32_t kBlockingBufferCount = 2;
    static constexpr uint32_t kBufferCount = 10;

    // Device open results besides the mapped source codes.
    static constexpr uint32_t kOpenSuccess = 0;
    static constexpr uint32_t kOpenFailed = 1;

    CoreRadioIqDeviceBase(ICoreRadioSource& source, uint32_t bufferLengthMs);
    ~CoreRadioIqDeviceBase() override;

    // Stops the device (source, then pipeline) if it runs, detaches it from its source and
    // removes every receiver, so that no thread reaches into it any more. Called before the
    // device is destroyed, while every part of it is still whole; later calls do nothing.
    void Shutdown() override;

    // Source open result -> device open result: 0 -> 0, 1 -> 101, 2 -> 1, 3..14 -> 103..114,
    // anything else -> 1.
    static uint32_t MapSourceOpenResult(uint32_t sourceResult);
    // (trunc(ms x rate / 1000) + 8) with the three low bits cleared, in 32 bits; 0 when the rate
    // is not finite and positive or the length does not fit.
    static uint32_t CalculateBlockLength(double sampleRate, uint32_t bufferMs);
    // Total halving exponent e for a device rate and a wanted channel bandwidth: the largest e
    // from 49 down to 2 with rate / 2^e >= bandwidth, else 1.
    static uint32_t CalculateDecimationExponent(double sampleRate, double bandwidth);

    // ---- lifecycle ----
    uint32_t Open(const std::string& id, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;
    bool StartDevice();
    bool StopDevice();
    bool SetDeviceSampleRate(double rate) override;
    double GetDeviceSampleRate() override;
    uint64_t GetDeviceCenterFrequency() override;

    // ---- receivers ----
    bool AddReceiver(receiverid_t* receiverId) override;
    bool RemoveReceiver(receiverid_t receiverId) override;
    // Removes every receiver in the table (in id order).
    void RemoveAllReceivers();
    void StartReceiver(receiverid_t receiverId) override;
    void StopReceiver(receiverid_t receiverId) override;
    ICoreRadioReceiver* GetReceiver(receiverid_t receiverId) override;
    // The ids in the table, in order.
    std::vector<receiverid_t> GetReceiverIds();
    bool SetReceiverDemodulator(receiverid_t receiverId,
                                ICoreRadioReceiver::Demodulator demodulator) override;
    void OnReceiverBandwidthChanged(receiverid_t receiverId) override;
    bool SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) override;
    void StartAllReceivers();
    void StopAllReceivers();
    void ConfigureAllReceivers();
    bool ConfigureReceiver(CoreRadioIqReceiver* receiver, ICoreRadioFftDownconvert* downconvert);

    // ---- receiver settings (forwarded under the receiver-table mutex) ----
    bool SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) override;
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

    // ---- receiver audio output (audio functions, with the receiver's audio input id) ----
    bool SetReceiverAudioVolume(receiverid_t receiverId, uint32_t percent) override;
    bool SetReceiverAudioMute(receiverid_t receiverId, bool mute) override;
    bool SetReceiverAudioRouting(receiverid_t receiverId,
                                 CoreRadioAudioRoutingProcessor::RoutingMode mode) override;
    bool SetReceiverAudioOutputDevice(receiverid_t receiverId, int device) override;

    // ---- main display ----
    void SetMainDisplayFftSize(uint32_t size) override;
    void SetMainDisplayFftPerSecond(uint32_t rate) override;
    void SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType window) override;
    void SetMainDisplayTopLevel(uint64_t client, int db) override;
    void SetMainDisplayBottomLevel(uint64_t client, int db) override;
    void SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) override;
    void SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) override;
    void SetMainDisplayOffset(uint64_t client, int64_t hz) override;
    double SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz, double bandwidthHz) override;
    void SetMainDisplayPrescaleDisable(uint64_t client) override;

    // ---- wideband noise blanker ----
    void SetWidebandNoiseBlankEnable(bool enable) override;
    void SetWidebandNoiseBlankThreshold(uint32_t threshold) override;

    // ---- front-end settings (forwarded to the source) ----
    bool SetDeviceCenterFrequency(uint64_t hz) override;
    bool SetDeviceAntennaInput(uint32_t antenna) override;
    bool SetDeviceLnaState(uint32_t state) override;
    bool SetDeviceSetPoint(int dbfs) override;
    bool SetDeviceIfAgcAttack(uint32_t value) override;
    bool SetDeviceIfAgcDecay(uint32_t value) override;
    bool SetDeviceIfAgcDecayDelay(uint32_t value) override;
    bool SetDeviceIfAgcDecayThreshold(uint32_t value) override;
    bool SetDeviceIfGainReduction(uint32_t db) override;
    bool SetDeviceAgcEnable(bool enable) override;
    bool SetDeviceDabNotch(bool enable) override;
    bool SetDeviceRfNotch(bool enable) override;
    bool SetDeviceLowIfEnable(bool enable) override;
    bool SetDeviceBiasTEnable(bool enable) override;
    bool SetDeviceRefClkOutput(bool enable) override;
    bool SetDeviceHdrEnable(bool enable) override;
    bool SetDeviceDiversityEnable(bool enable) override;
    bool SetDeviceDiversityAmplitude(float amplitude) override;
    bool SetDeviceDiversityPhase(float phase) override;
    bool SetDeviceDiversityAutoEnable(bool enable) override;
    bool SetDeviceDiversityAutoBandwidth(uint32_t bandwidth) override;
    bool SetDeviceDiversityAutoVfoFrequency(int64_t frequency) override;
    bool SetDeviceRepeatEnable(bool enable) override;
    bool SetDeviceSeek(uint32_t position) override;
    bool SetDevicePpmCorrection(double ppm) override;

    double GetDevicePpmCorrection() override;
    uint32_t GetDeviceAntennaInput() override;
    uint32_t GetDeviceAntennaMax(uint64_t frequency) override;
    uint32_t GetDeviceLnaState() override;
    uint32_t GetDeviceLnaStateMax(uint64_t frequency) override;
    int GetDeviceSetPoint() override;
    int GetDeviceSetPointMin(double sampleRate) override;
    int GetDeviceSetPointMax() override;
    uint32_t GetDeviceIfAgcAttack() override;
    uint32_t GetDeviceIfAgcDecay() override;
    uint32_t GetDeviceIfAgcDecayDelay() override;
    uint32_t GetDeviceIfAgcDecayThreshold() override;
    uint32_t GetDeviceIfGainReduction() override;
    bool GetDeviceAgcEnable() override;
    bool GetDeviceRfNotchEnabled() override;
    bool GetDeviceDabNotchEnabled() override;
    bool GetDeviceLowIfEnabled() override;
    bool GetDeviceBiasTEnabled() override;
    bool GetDeviceHdrModeEnabled() override;
    bool GetDeviceRefClkOutputEnabled() override;
    bool GetDeviceRepeatEnabled() override;

    // ---- capabilities ----
    bool GetCanSetCenterFrequency() override { return true; }
    bool GetCanSetSampleRate() override;
    bool GetSupportsZeroIfMode() override;
    bool GetCanSetDisplayFftSize() override { return true; }
    bool GetCanSetDisplayFftRate() override { return true; }
    bool GetSupportsMultipleVrx() override { return true; }
    bool GetSupportsHdr() override;
    bool GetSupportsDiversity() override;
    bool GetSupportsFullIQ() override { return true; }
    bool GetSupportsRemoteInformation() override { return false; }
    bool GetSupportsNetworkStatistics() override { return false; }
    double GetDeviceMaxSampleRate() override;
    uint64_t GetDeviceMaxCenterFrequency() override;
    bool GetHaveExclusiveControl() override;
    bool GetHasMultipleAntennas() override;
    bool GetHasBiasT() override;
    bool GetHasRfNotch() override;
    bool GetHasDabNotch() override;
    bool GetHasRefClkOutput() override;
    std::list<std::string> GetAvailableAntennas() override;
    bool GetSupportsPpmCorrection() override;
    bool GetSupportsWidebandNoiseBlanker() override { return true; }
    bool SupportsStreamSeeking() override;
    uint32_t GetDisplayFftRateMin() override { return 1; }
    uint32_t GetDisplayFftRateMax() override { return 60; }
    uint32_t GetDisplayFftRateDefault() override { return 25; }

    // ---- listener and callback entries ----
    void OnDownconvertedIqReady(uint64_t receiverId, CoreRadioBuffer<complex_t>& samples) override;
    void OnDownconvertedIqBlockReady(uint64_t receiverId, CoreRadioBuffer<complex_t>& samples) override;
    void OnDownconvertedIqReady(uint64_t receiverId, CoreRadioSharedBuffer<complex_t>& samples) override;
    void OnAudioReady(audioinput_t inputId, float* samples, uint32_t frames) override;
    void OnIqReady(complex_t* samples, uint32_t count) override;
    void OnGainCorrectionReady(float db) override;
    void OnOverloadReady(bool overload) override;
    void OnGainReady(float gain, uint32_t value) override;
    void OnHdrModeReady(bool enabled) override;
    void OnPlaybackStatsReady(uint64_t value1, uint64_t value2, bool flag) override;
    void OnDisconnectedReady(uint32_t reason) override;
    // FFT worker thread: every run of spectrum blocks to every down-converter.
    void OnFftBurstReady(CoreRadioSharedBuffer<complex_t>* const* spectra, uint32_t count);
    // Main display FFT thread: one row for the receiver with that id.
    void OnMainDisplayFftReady(unsigned long clientId, unsigned char* row, unsigned int width);
    void OnFftNoiseFloorReady(float noiseFloor, unsigned int size);

    // ---- state ----
    bool IsStarted() const { return _started.load(std::memory_order_acquire); }
    bool GetBlockingInput() const { return _blockingInput.load(std::memory_order_acquire); }
    uint32_t GetBufferLengthMs() const { return _audioBufferLength; }
    uint64_t GetFullIqBlockLength() const { return _fullIqLength; }
    bool GetWidebandNoiseBlankEnable() const {
        return _widebandBlankerEnabled.load(std::memory_order_acquire);
    }
    float GetWidebandNoiseBlankThreshold() const { return _widebandBlanker.GetThreshold(); }
    CoreRadioFftWorker& GetFftWorker() { return _fftWorker; }
    CoreRadioDeviceFft& GetMainDisplayFft() { return _mainDisplayFft; }

protected:
    using ReceiverEntry = CoreRadioReceiverEntry;

    // Looks the id up under the receiver-table mutex and calls f(receiver) on a receiver that is
    // in the table; false when there is none.
    template <typename F>
    bool WithReceiver(receiverid_t receiverId, F&& f);
    // The same for an audio function called with the receiver's audio input id.
    template <typename Function, typename Value>
    bool CallAudioFunction(receiverid_t receiverId, const Function& function, Value value);

    void FreeReceiverId(receiverid_t receiverId);
    // Called with the receiver-table mutex held through lock: restarts the receiver of that id when
    // it runs on input buffers of an earlier channel plan. The mutex is released meanwhile.
    void RestartReceiverOnStaleInput(std::unique_lock<std::mutex>& lock, receiverid_t receiverId);

    static constexpr receiverid_t kEveryReceiver = 0;

private:
    // Stops and destroys an entry taken out of the table.
    bool DestroyReceiver(receiverid_t receiverId, ReceiverEntry entry);
    // Reports to every receiver in the table (or the one with id `only`) with no engine lock held
    // during the calls.
    template <typename F>
    void ReportToReceivers(receiverid_t only, F&& report);
    std::vector<std::pair<receiverid_t, CoreRadioIqReceiver*>> PinReceivers(receiverid_t only);
    void UnpinReceiver(receiverid_t receiverId);

    // Calls `apply` on each of the source's listener lists this device is on.
    template <typename Apply>
    void ForEachListenerList(Apply&& apply);
    void RegisterListeners();
    void UnregisterListeners();
    void DeliverFullIq(const complex_t* samples, uint32_t count);
    // Blocking input only (a recording): holds the source's thread while nothing takes the
    // samples, so that the first receiver hears the recording from where it stood, not from
    // wherever an unpaced source got to meanwhile. Ends when a receiver runs, full IQ is taken,
    // the pipeline stops, or a stop or close of the source is on its way.
    void WaitForConsumer();
    bool HasConsumer();
    void WakeConsumerWait();
    // Lets the source's thread out of WaitForConsumer for as long as the guard lives: the source's
    // Stop and Close join that thread.
    struct ConsumerWaitRelease {
        explicit ConsumerWaitRelease(CoreRadioIqDeviceBase& device);
        ~ConsumerWaitRelease();
        CoreRadioIqDeviceBase& device;
    };

    double _audioRate = kAudioSampleRate;
    CoreRadioDeviceFft _mainDisplayFft{true};
    CoreRadioFftWorker _fftWorker;
    CoreRadioNoiseBlanker _widebandBlanker;
    CoreRadioBuffer<complex_t> _fullIqBlock;
    uint64_t _fullIqLength = 0;
    uint32_t _fullIqFill = 0;
    std::map<receiverid_t, ReceiverEntry> _receivers;
    std::mutex _receiversMutex;
    // The receivers that reports reach, under a mutex of their own: a sample delivery holds the
    // table mutex while a receiver's input is full (blocking input, paced by the sound card), and
    // the display worker's rows and noise floor must not wait for that, or rows are lost. Taken
    // after the table mutex where both are held.
    std::map<receiverid_t, CoreRadioIqReceiver*> _reportable;
    std::mutex _reportMutex;
    // Reports running outside the mutexes, per receiver; a pinned receiver that is removed waits
    // in _retired for its last report to return. Guarded by the report mutex.
    std::map<receiverid_t, uint32_t> _reportPins;
    std::map<receiverid_t, ReceiverEntry> _retired;
    uint32_t _destroying = 0;
    std::condition_variable _reportsDone;
    std::atomic<bool> _shutDown{false};
    std::mutex _idMutex;
    std::map<receiverid_t, bool> _ids;
    std::atomic<bool> _started{false};
    std::atomic<bool> _blockingInput{false};
    std::atomic<bool> _widebandBlankerEnabled{false};
    std::mutex _consumerMutex;
    std::condition_variable _consumerChanged;
    uint32_t _consumerWaitReleases = 0;  // guarded by the consumer mutex
};

template <typename F>
bool CoreRadioIqDeviceBase::WithReceiver(receiverid_t receiverId, F&& f) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end() || it->second.receiver == nullptr) {
        return false;
    }
    f(*it->second.receiver);
    return true;
}

template <typename Function, typename Value>
bool CoreRadioIqDeviceBase::CallAudioFunction(receiverid_t receiverId, const Function& function,
                                              Value value) {
    std::lock_guard<std::mutex> lock(_receiversMutex);
    auto it = _receivers.find(receiverId);
    if (it == _receivers.end() || it->second.receiver == nullptr || !function) {
        return false;
    }
    return function(it->second.receiver->GetAudioInputId(), value);
}
