#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "audioproc/CoreRadioAgc.h"
#include "audioproc/CoreRadioAudioLimiter.h"
#include "audioproc/CoreRadioNoiseReduction.h"
#include "demod/CoreRadioAmProcessor.h"
#include "demod/CoreRadioNfmProcessor.h"
#include "demod/CoreRadioSamProcessor.h"
#include "demod/CoreRadioSsbProcessor.h"
#include "demod/CoreRadioWfmProcessor.h"
#include "display/CoreRadioDeviceFft.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioNotchFilterBank.h"
#include "interfaces/ICoreRadioReceiver.h"
#include "receiver/CoreRadioFirDecimatorComplex.h"
#include "receiver/CoreRadioGrowingBlock.h"
#include "receiver/CoreRadioNarrowbandNoiseBlanker.h"
#include "receiver/CoreRadioResampler.h"
#include "threading/CoreRadioSharedBufferFifo.h"
#include "threading/CoreRadioWorkerThread.h"

// One virtual receiver of a device. It takes the channel samples that the device's down-converter
// extracts for it and, on a thread of its own ("CoreRadioIqReceiver"), runs them through extra
// decimation, the narrowband blanker, the notches, the selection filter, the demodulator of the
// current mode, squelch, AGC, limiter, audio filter, resampling to the audio rate and noise
// reduction, and delivers 48 kHz interleaved stereo audio (NotifyAudioReady), or, in raw-IQ mode,
// the channel resampled to a chosen rate (internal raw-IQ function). It also feeds its auxiliary,
// audio and multiplex spectra and reports power, stereo, SAM offset and RDS.
//
// How a device drives a receiver:
//   1. Configure(display bandwidth, input rate, 48000, buffer ms, extra stages, blocking) with
//      the rate of the blocks its down-converter delivers; again whenever that changes.
//   2. Start(); hand every channel block to OnIqReady (on the down-converter's thread).
//   3. Forward the user's settings at any time (SetDemodulator, SetBandwidth, AddNotch, ...).
//   4. Stop() before stopping the down-converter's feed or destroying the receiver.
//
// Settings take effect on the worker thread: a setter stores its value (atomically) and raises
// rebuild flags; the worker rebuilds what the flags name at the start of its next block. Nothing
// the worker uses is rebuilt by another thread. Input blocks pass through a FIFO of block-length
// buffers (2 under blocking input, where the producer waits for room; 6 otherwise, where the rest
// of a call that finds no free buffer is dropped).
class CoreRadioIqReceiver : public ICoreRadioReceiver, public CoreRadioWorkerThread {
public:
    static constexpr uint32_t kSelectionFilterTaps = 513;
    static constexpr uint32_t kBlockingBufferCount = 2;
    static constexpr uint32_t kBufferCount = 6;
    static constexpr uint32_t kRdsConstellationPoints = 400;
    // Largest input block Configure accepts (samples); larger requests are refused.
    static constexpr uint32_t kMaxBlockLength = 1u << 22;

    CoreRadioIqReceiver(ICoreRadioReceiverAudioSink& sink, receiverid_t receiverId,
                        audioinput_t audioInputId);
    ~CoreRadioIqReceiver() override;

    // n = trunc(rate / 1000 x ms); n + 8 with the three low bits cleared. 0 when it cannot be
    // formed (rate not finite and positive, or larger than kMaxBlockLength).
    static uint32_t CalculateBlockLength(double rate, uint32_t bufferMs);

    // ---- ICoreRadioReceiver ----
    bool Start() override;
    bool Stop() override;
    bool IsStarted() override;
    // Whether the receiver runs on input buffers made for another block length or input mode than
    // its configuration now asks for. The buffers are made only by Start, so a receiver configured
    // anew while it ran takes its new plan only after a Stop and a Start; until then the producer
    // fills blocks the chain was not built for (or, sized for no plan at all, none).
    bool IsRunningOnStaleInput();
    // Stores the rates; the worker applies them (decimator, selection filter, blanker, notches,
    // processors) before its next block. Refused (nothing changes) for rates that are not finite
    // and positive, more than 16 extra stages, or a block length above kMaxBlockLength.
    void Configure(double displayBandwidth, double inputSampleRate, double audioSampleRate, uint32_t bufferMs,
                   uint32_t extraStages, bool blockingInput) override;
    void OnIqReady(CoreRadioBuffer<complex_t>& samples) override;
    void OnIqReady(complex_t* samples, uint32_t count) override;
    void OnIqReady(CoreRadioSharedBuffer<complex_t>& samples) override;
    // The same for a block whose memory the caller owns (allocated by the block rule of
    // CoreRadioBuffer.h): a block of exactly the input block length goes into the input FIFO as it
    // is, and samples.data then points at an empty block of the FIFO's, which the caller fills
    // next; any other block is copied.
    void OnIqBlockReady(CoreRadioBuffer<complex_t>& samples);
    void OnDeviceGainCorrectionReady(float db) override;
    void OnDeviceGainReady(float gain, uint32_t value) override;
    void OnDeviceOverloadReady(bool overload) override;
    void OnDeviceHdrModeReady(bool enabled) override;
    void OnDeviceDisplayFftReady(uint8_t* line, uint32_t width) override;
    void OnDeviceDisplayFftNoiseFloorReady(float floor, uint32_t width) override;
    void OnDevicePlaybackStatsReady(uint32_t value1, uint32_t value2, bool flag) override;
    double GetMaxDisplayBandwidth() override;
    double GetMaxDemodBandwidth() override;
    double GetInputSampleRate() override;
    double GetOutputSampleRate() override;
    double GetDesiredInputBandwidth(bool includeExtraStages = true) override;
    uint32_t GetDesiredExtraStageCount() const override { return 1; }

    void SetAuxDisplayFftEnabled(bool enabled) override;
    void SetAudioFftEnabled(bool enabled) override;
    void SetMpxFftEnabled(bool enabled) override;
    uint32_t GetDisplayFftSize() override;
    void SetAuxDisplayFftOutputWidth(uint32_t width) override;
    void SetAuxDisplayFftTopLevel(int level) override;
    void SetAuxDisplayFftBottomLevel(int level) override;
    void SetAuxDisplayFftPerSecond(uint32_t rate) override;
    void SetAuxDisplayFftSize(uint32_t size) override;
    void SetAuxDisplayFftWindow(CoreRadioFftWindow::WindowType window) override;
    void SetAuxDisplayPreFilterEnable(bool enable) override;
    void SetAuxDisplayCenterOffset(int64_t hz, uint32_t zoom) override;
    void SetAudioFftOutputWidth(uint32_t width) override;
    void SetAudioFftTopLevel(int level) override;
    void SetAudioFftBottomLevel(int level) override;
    void SetMpxFftOutputWidth(uint32_t width) override;
    void SetMpxFftTopLevel(int level) override;
    void SetMpxFftBottomLevel(int level) override;

    void SetTuneOffset(int64_t hz) override;
    void SetBandwidth(uint32_t hz) override;
    void SetDemodulator(Demodulator demodulator) override;
    Demodulator GetDemodulator() override;
    void SetAudioFilteringEnabled(bool enabled) override;
    void SetAudioLimitersEnabled(bool enabled) override;
    void SetNarrowbandNoiseBlankerEnable(bool enable) override;
    void SetNarrowbandNoiseBlankerThreshold(uint32_t threshold) override;
    void AddNotch(uint32_t& notchId, uint32_t bandwidth, int offset) override;
    void RemoveNotch(uint32_t notchId) override;
    void SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) override;
    void SetNotchOffset(uint32_t notchId, int offset) override;
    void SetAgcEnable(bool enable) override;
    void SetAgcAttack(float value) override;
    void SetAgcRelease(float value) override;
    void SetAgcHold(float value) override;
    void SetAgcRefLevel(uint32_t level) override;
    void SetAgcMaxGain(float gain) override;
    void SetSquelchEnable(bool enable) override;
    void SetSquelchThreshold(float threshold) override;
    void SetWfmStereoEnabled(bool enabled) override;
    void SetWfmLowCutFrequency(uint32_t hz) override;
    void SetWfmHighCutFrequency(uint32_t hz) override;
    void SetWFmDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant timeConstant) override;
    void SetAmLowCutFrequency(uint32_t hz) override;
    void SetSsbLowCutFrequency(uint32_t hz) override;
    void SetNfmLowCutFrequency(uint32_t hz) override;
    void SetCwShiftFrequencyOffset(int hz) override;
    int GetCwShiftFrequencyOffset() override;
    void SetPowerMeasurementMode(PowerMeasurementMode mode) override;
    PowerMeasurementMode GetPowerMeasurementMode() override;
    void SetSelectionFilterEnable(bool enable) override;
    void SetSelectionFilterLower(int hz) override;
    void SetSelectionFilterUpper(int hz) override;
    void SetRawDecimation(uint32_t decimation) override;
    void SetRawResamplerRate(double rate) override;
    uint32_t GetRawDecimation() override;
    double GetRawResamplerRate() override;
    void ResetRdsDecoder() override;
    void SetRdsDecoderEnable(bool enable) override;
    void SetIsRdsbStandard(bool isRbds) override;
    void SetSamReportOffsetEnable(bool enable) override;
    void SetNoiseReductionEnable(bool enable) override;

    // ---- state for tests and meters ----
    struct SelectionEdges {
        int32_t lower = -4000;
        int32_t upper = 4000;
        int32_t center = 0;
    };
    SelectionEdges GetSelectionEdges() const;
    // The network session's own id of this receiver: the tag that the internal callbacks pass
    // beside the receiver id (0 until a session sets it, before the receiver starts).
    void SetClientReceiverId(uint32_t clientReceiverId) { SetContextId(clientReceiverId); }
    uint32_t GetClientReceiverId() const { return GetContextId(); }
    uint32_t GetBandwidth() const { return _bandwidth.load(std::memory_order_acquire); }
    uint32_t GetBlockLength() const;
    uint32_t GetExtraStages() const;
    double GetAudioSampleRate() const;
    bool GetBlockingInput() const;
    float GetNarrowbandNoiseBlankerThreshold() const {
        return _blankerThreshold.load(std::memory_order_acquire);
    }
    // Last power measurement: S-meter level, dBm and signal-to-noise ratio.
    float GetSmeterLevel() const { return _smeter.load(std::memory_order_acquire); }
    float GetDbmLevel() const { return _dbm.load(std::memory_order_acquire); }
    float GetSignalToNoise() const { return _snr.load(std::memory_order_acquire); }
    uint32_t GetInputBufferCount() const { return _fifo.GetBufferCount(); }
    // Blocks the worker has processed since construction.
    uint64_t GetProcessedBlockCount() const;
    // Waits until the worker has processed at least count blocks since construction; false when
    // the time-out passes first.
    bool WaitForProcessedBlocks(uint64_t count, std::chrono::milliseconds timeout);

protected:
    void WorkerThreadLoop() override;
    void SignalWorkerThread() override;

private:
    // What Configure stores; the worker takes a copy before the block that follows.
    struct ChannelConfig {
        double displayBandwidth = 0.0;
        double inputRate = 0.0;
        double channelRate = 0.0;
        double audioRate = 0.0;
        uint32_t bufferMs = 0;
        uint32_t stages = 0;
        uint32_t blockLength = 0;
        bool blocking = false;
    };

    // ---- worker thread ----
    // Applies configuration and AGC settings stored since the last block; true when the chain
    // was configured anew.
    bool ApplyPendingSettings();
    void ProcessBlock(CoreRadioBuffer<complex_t>& block, bool configured);
    // configured: a new configuration was applied before this block (everything is rebuilt).
    void Process(CoreRadioBuffer<complex_t>& block, bool configured);
    void ApplyConfiguration();
    void ApplyAgcSettings();
    void Reconfigure(bool fullRebuild, bool bandwidthChanged);
    void ConfigureSelectionFilter();
    void RebuildAudioResamplers();
    // Both WFM audio resamplers for blocks of up to maxBlock samples, flat up to the WFM audio's
    // highest frequency (see WfmAudioTopHz).
    void ConfigureWfmResamplers(uint32_t maxBlock);
    // The highest frequency the WFM audio holds: the audio filter's high cut, at least the 15 kHz
    // of the broadcast audio band, and room for the filter's roll-off above it.
    double WfmAudioTopHz() const;
    void RunMonoMode(uint32_t demodulator, CoreRadioBuffer<complex_t>& block, float gainCorrection);
    void RunWfm(CoreRadioBuffer<complex_t>& block);
    void PerformResampling(CoreRadioBuffer<float>& audio, bool muted);
    void DeliverAudio(float* interleaved, uint32_t frames, bool muted);
    void ProcessRawIq(CoreRadioBuffer<complex_t>& block);
    void MakePowerAndSmeterMeasurement(CoreRadioBuffer<complex_t>& block, float gainCorrection);
    void ReportStereo(bool stereo);
    void ReportStereoOff();
    void OnMultiplexSamples(CoreRadioBuffer<float>& samples);
    void OnRdsConstellation(CoreRadioBuffer<complex_t>& points, uint32_t count);
    void OnRdsUpdate(CoreRadioRdsGroupDecoder::RdsUpdateType type, uint16_t pi, const std::string& ps,
                     const std::string& rt, const std::string& pty, bool flag);
    void OnSelectionFilterOutput(CoreRadioBuffer<complex_t>& block);

    // ---- control threads ----
    // Recomputes the selection edges from bandwidth, demodulator and CW shift.
    void UpdateSelectionFilterParams();
    void RequestRebuild(bool full, bool bandwidth);

    // Forwarding functions for the device's reports.
    std::function<void(float, uint32_t)> _gainForward;
    std::function<void(bool)> _overloadForward;
    std::function<void(bool)> _hdrModeForward;
    std::function<void(uint32_t, uint32_t, bool)> _playbackStatsForward;

    CoreRadioResampler _leftResampler;
    CoreRadioResampler _rightResampler;

    CoreRadioDeviceFft _auxFft{false};
    CoreRadioDeviceFft _audioFft{false};
    CoreRadioDeviceFft _mpxFft{false};
    CoreRadioGrowingBlock<complex_t> _mpxScratch;

    CoreRadioFirDecimatorComplex _decimator;
    CoreRadioFastConvolutionFilter _selectionFilter;

    mutable std::mutex _edgeMutex;  // guards _edges
    SelectionEdges _edges;
    CoreRadioNarrowbandNoiseBlanker _blanker;
    CoreRadioNoiseReduction _noiseReduction;

    std::mutex _controlMutex;  // serialises Start, Stop and Configure
    std::mutex _inputMutex;    // one producer at a time; held by FIFO resets
    CoreRadioSharedBufferFifo<complex_t> _fifo;

    CoreRadioAgc _agc;
    // Left or mono; in WFM stereo it limits both channels with one envelope.
    CoreRadioAudioLimiter _leftLimiter;

    CoreRadioWfmProcessor _wfm;
    CoreRadioSsbProcessor _ssb;
    CoreRadioAmProcessor _am;
    CoreRadioSamProcessor _sam;
    CoreRadioNfmProcessor _nfm;

    // Measurement results and the device's noise-floor report.
    std::atomic<float> _smeter{0.0f};
    std::atomic<float> _dbm{0.0f};
    std::atomic<float> _snr{0.0f};
    std::mutex _rateMutex;  // guards the noise floor and its width
    float _noiseFloor = 0.0f;
    uint32_t _noiseFloorWidth = 0;
    uint64_t _powerCounter = 0;  // worker
    uint64_t _powerPeriod = 0;   // worker

    CoreRadioNotchFilterBank _notches;

    // Raw IQ path (worker): one two-channel stream for I and Q.
    CoreRadioResampler _rawResampler;
    CoreRadioBuffer<complex_t> _rawOutput;

    // RDS constellation points (RDS thread).
    std::vector<complex_t> _rdsConstellation = std::vector<complex_t>(kRdsConstellationPoints);
    uint32_t _rdsConstellationFill = 0;

    // Configuration (control threads write, the worker copies).
    mutable std::mutex _configMutex;
    ChannelConfig _config;
    std::atomic<double> _displayBandwidth{0.0};
    std::atomic<double> _channelRate{0.0};
    std::atomic<double> _audioRate{0.0};
    std::atomic<bool> _configurePending{false};
    std::atomic<bool> _fifoBlocking{false};  // the input mode the FIFO was made for
    uint32_t _fifoBlockLength = 0;           // the block length the FIFO was made for (Start)

    // Settings written by control threads and read by the worker.
    std::atomic<uint32_t> _demodulator{Am};
    std::atomic<uint32_t> _bandwidth{8000};
    std::atomic<bool> _agcEnabled{true};
    std::atomic<bool> _audioFilteringEnabled{true};
    std::atomic<bool> _audioLimitersEnabled{true};
    std::atomic<bool> _noiseReductionEnabled{false};
    std::atomic<bool> _blankerEnabled{false};
    std::atomic<float> _blankerThreshold{CoreRadioNarrowbandNoiseBlanker::kDefaultThreshold};
    std::atomic<bool> _auxFftEnabled{false};
    std::atomic<bool> _audioFftEnabled{false};
    std::atomic<bool> _mpxFftEnabled{false};
    std::atomic<bool> _auxPreFilter{false};
    std::atomic<uint32_t> _powerMode{PowerMeasurementRms};
    std::atomic<uint32_t> _rawDecimation{0};
    std::atomic<double> _rawResamplerRate{0.0};
    // AGC settings: applied to the AGC by the worker when the flag is raised.
    static constexpr uint32_t kAgcRefLevelUnset = UINT32_MAX;
    std::atomic<float> _agcAttack{5.0f};
    std::atomic<float> _agcRelease{2000.0f};
    std::atomic<float> _agcHold{0.0f};
    std::atomic<float> _agcMaxGain{8.5f};
    std::atomic<uint32_t> _agcRefLevel{kAgcRefLevelUnset};
    std::atomic<bool> _agcSettingsChanged{false};

    // Rebuild flags.
    std::atomic<bool> _reconfigureRequested{true};
    std::atomic<bool> _bandwidthChanged{true};
    std::atomic<bool> _fullRebuild{true};

    // Worker thread state.
    ChannelConfig _active;
    uint32_t _activeDemodulator = Am;
    uint32_t _maxBlockLength = 0;
    // The audio top the WFM resamplers were made for.
    double _wfmResamplerTopHz = 0.0;
    double _activeRawRate = 0.0;
    bool _resamplingActive = false;
    bool _stereo = false;
    CoreRadioGrowingBlock<complex_t> _work;
    CoreRadioGrowingBlock<float> _left;
    CoreRadioGrowingBlock<float> _right;
    // Resampler outputs: plain blocks that the resamplers grow.
    CoreRadioBuffer<float> _resampledLeft;
    CoreRadioBuffer<float> _resampledRight;
    CoreRadioGrowingBlock<float> _interleaved;
    mutable std::mutex _progressMutex;  // guards _processedBlocks
    std::condition_variable _progress;
    uint64_t _processedBlocks = 0;
};
