#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/ICoreRadioSource.h"
#include "iqfile/CoreRadioWavRecordingReader.h"
#include "threading/CoreRadioWorkerThread.h"

// Plays an IQ recording (WAV/RF64, see CoreRadioWavRecordingReader) as a signal source of kind
// "FILE". Its worker thread reads blocks of 50 ms of samples and hands them to the IQ listeners
// without waiting in between: the source asks for blocking input, so its consumers set the pace
// and no sample is lost. The playback-statistics listeners hear the length and the position in
// whole seconds; at the end of the recording playback starts again from the first sample, with
// "ended" reported on every block when repeat is off. Receiver controls do nothing.
//
// Open, Close, Start and Stop are serialised with each other; none of them (nor the destructor)
// may be called from a listener running on the worker thread.
class CoreRadioWavRecordingFileSource : public ICoreRadioSource, public CoreRadioWorkerThread {
public:
    CoreRadioWavRecordingFileSource();
    ~CoreRadioWavRecordingFileSource() override;

    // The centre frequency in Hz carried by a recorder's file name ("..._<n>HZ[_...].wav", the
    // fifth "_"-separated field of the name without its extension); 0 when the name carries none
    // or it lies outside 1 kHz .. 2 GHz.
    static uint64_t GetDeviceCenterFrequencyFromFilename(const std::string& path);

    // Samples per block at a sample rate: 50 ms, plus 8, rounded down to a multiple of 8.
    static uint32_t GetBlockSize(double sampleRate);

    std::string GetSourceId() override { return "FILE"; }
    bool Enumerate(CoreRadioDeviceList& devices, bool discover) override;
    // 0 opened, 2 already opened, 6 the file cannot be opened, 7 not a valid recording.
    uint32_t Open(const std::string& path, uint32_t option) override;
    bool Close() override;
    bool Start() override;
    bool Stop() override;

    // Positions playback at a whole second; only while started.
    bool SetSeek(uint32_t seconds) override;
    bool SetRepeatEnable(bool enable) override;
    bool GetRepeatEnable() override;

    uint64_t GetDeviceCenterFrequency() override { return _centerFrequency; }
    double GetDeviceSampleRate() override { return _sampleRate; }
    bool GetUseBlockingInput() override { return true; }
    // Why the last Open failed, for the user: a short text without the path ("permission
    // denied", "shorter than one second"). Empty after a success.
    std::string GetOpenErrorText();
    bool SupportsStreamSeeking() override { return true; }
    int GetSetPoint() override { return -30; }
    double GetDefaultRate() override { return 0.0; }
    std::vector<double> GetSupportedRates() override { return {}; }
    std::list<std::string> GetAvailableAntennas() override { return {}; }
    std::list<std::string> GetAntennaSetList(uint8_t model) override { return {}; }

    // Receiver controls: nothing to control in a recording.
    bool SetCenterFrequency(uint64_t hz) override { return false; }
    bool SetSampleRate(double rate) override { return false; }
    bool SetPpmCorrection(double ppm) override { return false; }
    bool SetUseRemoteDisplay(bool enable) override { return false; }
    bool SetUseRemoteIqCompression(bool enable) override { return false; }
    bool SetAgcEnable(bool enable) override { return false; }
    bool SetDabNotchEnable(bool enable) override { return false; }
    bool SetRfNotchEnable(bool enable) override { return false; }
    bool SetAntenna(uint32_t antenna) override { return false; }
    bool SetBiasTEnable(bool enable) override { return false; }
    bool SetLnaState(uint32_t state) override { return false; }
    bool SetSetPoint(int dbfs) override { return false; }
    bool SetIfGainReduction(uint32_t db) override { return false; }
    bool SetLowIfEnable(bool enable) override { return false; }
    bool SetRefClkOutputEnable(bool enable) override { return false; }
    bool SetIfAgcAttack(uint32_t value) override { return false; }
    bool SetIfAgcDecay(uint32_t value) override { return false; }
    bool SetIfAgcDecayDelay(uint32_t value) override { return false; }
    bool SetIfAgcDecayThreshold(uint32_t value) override { return false; }
    bool SetHdrEnable(bool enable) override { return false; }

    bool GetAgcEnable() override { return false; }
    bool GetDabNotchEnable() override { return false; }
    bool GetRfNotchEnable() override { return false; }
    uint32_t GetAntenna() override { return 0; }
    bool GetBiasTEnable() override { return false; }
    bool GetRefClkOutputEnable() override { return false; }
    uint32_t GetLnaState() override { return 0; }
    uint32_t GetIfGainReduction() override { return 0; }
    uint32_t GetIfAgcAttack() override { return 0; }
    uint32_t GetIfAgcDecay() override { return 0; }
    uint32_t GetIfAgcDecayDelay() override { return 0; }
    uint32_t GetIfAgcDecayThreshold() override { return 0; }
    bool GetLowIfEnable() override { return false; }
    uint32_t GetAntennaMax(uint64_t frequency) override { return 0; }
    uint32_t GetLnaStateMax(uint64_t frequency) override { return 0; }
    int GetSetPointMin(double sampleRate) override { return 0; }
    int GetSetPointMax() override { return 0; }
    uint32_t GetRemoteDisplayFftRate() override { return 0; }
    uint32_t GetRemoteDisplayFftSize() override { return 0; }
    uint8_t GetHardwareModelNumber() override { return 0; }
    bool GetHasBiasT() override { return false; }
    bool GetHasMultipleAntennas() override { return false; }
    bool GetSupportsHdr() override { return false; }
    bool GetSupportsDiversity() override { return false; }
    bool GetHasRfNotch() override { return false; }
    bool GetHasDabNotch() override { return false; }
    bool GetHasRefClkOutput() override { return false; }
    bool GetSupportsPpmCorrection() override { return false; }
    bool GetSupportsZeroIfMode() override { return false; }
    bool GetCanSetCenterFrequency() override { return false; }
    bool GetHaveExclusiveControl() override { return false; }

    // Remote operations: a recording has no remote end.
    bool SetRemoteDisplayFftCenterOffset(uint64_t offset, uint32_t zoom) override { return false; }
    bool SetRemoteDisplayFftOutputWidth(uint32_t width) override { return false; }
    bool SetRemoteIqDecimation(uint32_t decimation) override { return false; }
    bool SetRemoteIqEnable(bool enable) override { return false; }
    bool SetRemoteNcoOffset(int offset) override { return false; }
    bool SetRemoteUseResampler(bool enable) override { return false; }
    bool SetRemoteResamplerRate(uint32_t rate) override { return false; }
    bool SetRemoteDisplayTopLevel(int level) override { return false; }
    bool SetRemoteDisplayBottomLevel(int level) override { return false; }
    bool SetRemoteDisplayFftBins(uint32_t bins) override { return false; }
    bool SetRemoteDisplayFftRate(uint32_t rate) override { return false; }
    bool AddRemoteReceiver(uint32_t receiverId) override { return false; }
    bool RemoveRemoteReceiver(uint32_t receiverId) override { return false; }
    bool StartRemoteReceiver(uint32_t receiverId) override { return false; }
    bool StopRemoteReceiver(uint32_t receiverId) override { return false; }
    bool SetRemoteReceiverMainDisplayWidth(uint32_t receiverId, uint32_t width) override { return false; }
    bool SetRemoteReceiverTunedOffset(uint32_t receiverId, int64_t offset) override { return false; }
    bool SetRemoteReceiverBandwidth(uint32_t receiverId, uint32_t bandwidth) override { return false; }
    bool SetRemoteReceiverDemodulator(uint32_t receiverId, uint32_t demodulator) override { return false; }
    bool SetRemoteReceiverDisplayOffset(uint32_t receiverId, uint64_t offset) override { return false; }
    bool SetRemoteReceiverDisplayZoom(uint32_t receiverId, int64_t offset, uint32_t zoom) override {
        return false;
    }
    bool SetRemoteReceiverDisplayTopLevel(uint32_t receiverId, int level) override { return false; }
    bool SetRemoteReceiverDisplayBottomLevel(uint32_t receiverId, int level) override { return false; }
    bool SetRemoteReceiverAudioGainPercent(uint32_t receiverId, uint32_t percent) override { return false; }
    bool SetRemoteReceiverAudioFilterEnable(uint32_t receiverId, bool enable) override { return false; }
    bool SetRemoteReceiverAudioLimitersEnable(uint32_t receiverId, bool enable) override { return false; }
    bool SetRemoteReceiverAudioAmLowCut(uint32_t receiverId, uint32_t hz) override { return false; }
    bool SetRemoteReceiverAudioSsbLowCut(uint32_t receiverId, uint32_t hz) override { return false; }
    bool SetRemoteReceiverAudioWfmStereoEnable(uint32_t receiverId, bool enable) override { return false; }
    bool SetRemoteReceiverAudioWfmDeemphasisIndex(uint32_t receiverId, uint32_t index) override {
        return false;
    }
    bool SetRemoteReceiverAudioWfmLowCut(uint32_t receiverId, uint32_t hz) override { return false; }
    bool SetRemoteReceiverAudioWfmHighCut(uint32_t receiverId, uint32_t hz) override { return false; }
    bool SetRemoteReceiverAgcEnable(uint32_t receiverId, bool enable) override { return false; }
    bool SetRemoteReceiverAgcThreshold(uint32_t receiverId, uint32_t threshold) override { return false; }
    bool SetRemoteReceiverSquelchEnable(uint32_t receiverId, bool enable) override { return false; }
    bool SetRemoteReceiverSquelchThreshold(uint32_t receiverId, int threshold) override { return false; }
    bool SetRemoteReceiverPowerMeasurementMode(uint32_t receiverId, uint32_t mode) override { return false; }
    bool SetRemoteReceiverDisplayPrescaleEnable(uint32_t receiverId, int64_t offset,
                                                double bandwidth) override {
        return false;
    }
    bool SetRemoteReceiverDisplayPrescaleDisable(uint32_t receiverId) override { return false; }

    // The playback loop (worker thread).
    void WorkerThreadLoop() override;
    // Nothing to wake: the loop never waits on anything of its own.
    void SignalWorkerThread() override {}

private:
    bool StopLocked();

    std::atomic<bool> _opened{false};
    std::atomic<bool> _started{false};
    std::atomic<double> _sampleRate{0.0};
    std::atomic<uint64_t> _centerFrequency{0};
    CoreRadioWavRecordingReader _reader;
    // Why the last Open failed; guarded by the control mutex.
    std::string _openError;
    std::mutex _readerMutex;
    // Serialises Open, Close, Start and Stop.
    std::mutex _controlMutex;
};
