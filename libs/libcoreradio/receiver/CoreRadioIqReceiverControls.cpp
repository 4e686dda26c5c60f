/*
 * Turns settings calls from control threads into state the worker picks up later. A value takes
 * one of three routes: it is stored in an atomic, handed to the FFT, notch bank or demodulator
 * object that owns it, or stored and followed by rebuild flags. The selection edges are derived
 * from bandwidth, demodulator and CW shift under _edgeMutex, though the two edge setters can also
 * write them directly. Setters that affect the edges must keep one order: store the value, update
 * the edges, then call RequestRebuild, or the worker could rebuild from old edges.
 */
#include "receiver/CoreRadioIqReceiver.h"

// The receiver's rates, display FFT controls and settings: the calls the desktop program and the
// server make from their own threads, beside the worker's processing in CoreRadioIqReceiver.cpp.

#include <algorithm>
#include <cmath>

namespace iqreceivercontrols {

// Bandwidths beyond this are held here when the selection edges are computed (keeps the edge
// arithmetic inside int32).
constexpr uint32_t kMaxEdgeBandwidth = 1u << 30;
// Largest zoom step of the auxiliary display (10^(0.15 x zoom) stays a finite float).
constexpr uint32_t kMaxAuxZoom = 200;

}  // namespace iqreceivercontrols

using iqreceivercontrols::kMaxAuxZoom;
using iqreceivercontrols::kMaxEdgeBandwidth;

// ---- rates -------------------------------------------------------------------------------------

double CoreRadioIqReceiver::GetMaxDisplayBandwidth() {
    return _displayBandwidth.load(std::memory_order_acquire);
}

double CoreRadioIqReceiver::GetMaxDemodBandwidth() {
    // Complex samples at a given rate span that same width of spectrum, so the widest band equals
    // the channel rate and GetInputSampleRate returns the same value.
    return _channelRate.load(std::memory_order_acquire);
}

double CoreRadioIqReceiver::GetInputSampleRate() {
    return _channelRate.load(std::memory_order_acquire);
}

double CoreRadioIqReceiver::GetOutputSampleRate() {
    // Raw IQ bypasses the audio rate: the raw resampler rate applies, and 0 there means no rate
    // was chosen, so the channel rate is reported. With a channel rate of 96000, a raw rate of 0
    // gives 96000 and a raw rate of 48000 gives 48000.
    if (_demodulator.load(std::memory_order_acquire) == RawIq) {
        const double raw = _rawResamplerRate.load(std::memory_order_acquire);
        return raw != 0.0 ? raw : _channelRate.load(std::memory_order_acquire);
    }
    return _audioRate.load(std::memory_order_acquire);
}

double CoreRadioIqReceiver::GetDesiredInputBandwidth(bool includeExtraStages) {
    // Only WFM distinguishes the flag: it asks for 200 kHz with extra stages counted and 250 kHz
    // without. The other modes get 24 kHz either way.
    if (_demodulator.load(std::memory_order_acquire) == Wfm) {
        return includeExtraStages ? 200000.0 : 250000.0;
    }
    return 24000.0;
}

uint64_t CoreRadioIqReceiver::GetProcessedBlockCount() const {
    std::lock_guard<std::mutex> lock(_progressMutex);
    return _processedBlocks;
}

bool CoreRadioIqReceiver::WaitForProcessedBlocks(uint64_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(_progressMutex);
    // The predicate is tested before the first wait, so a count already reached returns true at
    // once, and the lock is released while waiting so the worker can advance the counter. The
    // count is a total since construction: to wait for 3 more blocks when 10 are done, pass 13.
    return _progress.wait_for(lock, timeout, [&] { return _processedBlocks >= count; });
}

uint32_t CoreRadioIqReceiver::GetBlockLength() const {
    // Reads the stored configuration, not the worker's copy in _active, so right after Configure
    // this can be ahead of what the worker is still processing.
    std::lock_guard<std::mutex> lock(_configMutex);
    return _config.blockLength;
}

uint32_t CoreRadioIqReceiver::GetExtraStages() const {
    std::lock_guard<std::mutex> lock(_configMutex);
    return _config.stages;
}

double CoreRadioIqReceiver::GetAudioSampleRate() const {
    return _audioRate.load(std::memory_order_acquire);
}

bool CoreRadioIqReceiver::GetBlockingInput() const {
    std::lock_guard<std::mutex> lock(_configMutex);
    return _config.blocking;
}

// ---- display FFTs ----------------------------------------------------------------------------------

void CoreRadioIqReceiver::SetAuxDisplayFftEnabled(bool enabled) {
    // The flag is written before the FFT is started or stopped, so on enabling it can be read as
    // true before Start has run. The audio and multiplex setters use the same order.
    _auxFftEnabled.store(enabled, std::memory_order_release);
    enabled ? _auxFft.Start() : _auxFft.Stop();
}

void CoreRadioIqReceiver::SetAudioFftEnabled(bool enabled) {
    _audioFftEnabled.store(enabled, std::memory_order_release);
    enabled ? _audioFft.Start() : _audioFft.Stop();
}

void CoreRadioIqReceiver::SetMpxFftEnabled(bool enabled) {
    _mpxFftEnabled.store(enabled, std::memory_order_release);
    enabled ? _mpxFft.Start() : _mpxFft.Stop();
}

uint32_t CoreRadioIqReceiver::GetDisplayFftSize() {
    return _auxFft.GetFftSize();
}

void CoreRadioIqReceiver::SetAuxDisplayFftOutputWidth(uint32_t width) {
    _auxFft.SetOutputWidth(width);
}

void CoreRadioIqReceiver::SetAuxDisplayFftTopLevel(int level) {
    _auxFft.SetTopLevel(level);
}

void CoreRadioIqReceiver::SetAuxDisplayFftBottomLevel(int level) {
    _auxFft.SetBottomLevel(level);
}

void CoreRadioIqReceiver::SetAuxDisplayFftPerSecond(uint32_t rate) {
    _auxFft.SetFftPerSecond(rate);
}

void CoreRadioIqReceiver::SetAuxDisplayFftSize(uint32_t size) {
    _auxFft.SetFftSize(size);
}

void CoreRadioIqReceiver::SetAuxDisplayFftWindow(CoreRadioFftWindow::WindowType window) {
    _auxFft.SetWindowType(window);
}

void CoreRadioIqReceiver::SetAuxDisplayPreFilterEnable(bool enable) {
    _auxPreFilter.store(enable, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAuxDisplayCenterOffset(int64_t hz, uint32_t zoom) {
    _auxFft.SetOffset(static_cast<long>(hz));
    // Each zoom step multiplies the scale by 10^0.15, about 1.41: zoom 0 gives 1, zoom 20 gives
    // 1000. The cap of 200 gives 10^30, still inside the range of a float.
    _auxFft.SetScale(static_cast<float>(std::pow(10.0, 0.15 * std::min(zoom, kMaxAuxZoom))));
}

void CoreRadioIqReceiver::SetAudioFftOutputWidth(uint32_t width) {
    _audioFft.SetOutputWidth(width);
}

void CoreRadioIqReceiver::SetAudioFftTopLevel(int level) {
    _audioFft.SetTopLevel(level);
}

void CoreRadioIqReceiver::SetAudioFftBottomLevel(int level) {
    _audioFft.SetBottomLevel(level);
}

void CoreRadioIqReceiver::SetMpxFftOutputWidth(uint32_t width) {
    _mpxFft.SetOutputWidth(width);
}

void CoreRadioIqReceiver::SetMpxFftTopLevel(int level) {
    _mpxFft.SetTopLevel(level);
}

void CoreRadioIqReceiver::SetMpxFftBottomLevel(int level) {
    _mpxFft.SetBottomLevel(level);
}

// ---- settings ------------------------------------------------------------------------------------

void CoreRadioIqReceiver::RequestRebuild(bool full, bool bandwidth) {
    // The values are stored before the flags, and reconfigure-requested last: the worker tests it
    // first, so once it sees it, it sees the flags and values it covers.
    if (full) {
        // Flags are only raised here, never cleared, so a bandwidth-only request that follows a
        // full one does not cancel the full rebuild still waiting.
        _fullRebuild.store(true, std::memory_order_release);
    }
    if (bandwidth) {
        _bandwidthChanged.store(true, std::memory_order_release);
    }
    _reconfigureRequested.store(true, std::memory_order_release);
}

CoreRadioIqReceiver::SelectionEdges CoreRadioIqReceiver::GetSelectionEdges() const {
    std::lock_guard<std::mutex> lock(_edgeMutex);
    return _edges;
}

void CoreRadioIqReceiver::UpdateSelectionFilterParams() {
    // Bandwidth and demodulator are read inside the lock, after their setters have stored them.
    // When two setters run at once, the one that gets the lock last therefore computes the edges
    // from both new values.
    std::lock_guard<std::mutex> lock(_edgeMutex);
    const int32_t w =
        static_cast<int32_t>(std::min(_bandwidth.load(std::memory_order_acquire), kMaxEdgeBandwidth));
    // Integer halving drops the odd hertz: a bandwidth of 2701 gives 1350, so symmetric edges span
    // 2700.
    const int32_t half = w / 2;
    switch (_demodulator.load(std::memory_order_acquire)) {
        case Usb:
            // One sideband only: a bandwidth of 2700 gives 0 to 2700 with centre 1350. LSB mirrors
            // this below zero, giving -2700 to 0 with centre -1350.
            _edges = {0, w, half};
            break;
        case Lsb:
            _edges = {-w, 0, -half};
            break;
        case Cw: {
            // The shift is held inside the same range as the bandwidth.
            const int32_t limit = static_cast<int32_t>(kMaxEdgeBandwidth);
            const int32_t s = std::clamp(_ssb.GetCwShiftFrequency(), -limit, limit);
            // The band is centred on the shift: shift 600 and bandwidth 500 give 350 to 850. With
            // both inputs at their limit of 2^30 the outer edge is 2^30 + 2^29 = 1610612736, which
            // still fits int32.
            _edges = {s - half, s + half, s};
            break;
        }
        default:
            // Modes not named above get a band symmetric about zero: 8000 gives -4000 to 4000, the
            // same as the initial edges.
            _edges = {-half, half, 0};
            break;
    }
}

void CoreRadioIqReceiver::SetTuneOffset(int64_t hz) {
    // The down-converter does the tuning; WFM only restarts its pilot loop and RDS.
    if (_demodulator.load(std::memory_order_acquire) == Wfm) {
        _wfm.Reset();
    }
}

void CoreRadioIqReceiver::SetBandwidth(uint32_t hz) {
    // Must come before the edge update, which reads _bandwidth back. Edges set by hand are
    // replaced: after 300 to 2700 in USB, a bandwidth of 2400 moves them to 0 to 2400.
    _bandwidth.store(hz, std::memory_order_release);
    UpdateSelectionFilterParams();
    RequestRebuild(false, true);
}

void CoreRadioIqReceiver::SetDemodulator(Demodulator demodulator) {
    // The bandwidth is kept across a mode change and only laid out anew: 2700 in USB becomes -1350
    // to 1350 in AM. A full rebuild is requested as well, since a different processor takes over.
    _demodulator.store(demodulator, std::memory_order_release);
    UpdateSelectionFilterParams();
    RequestRebuild(true, true);
}

ICoreRadioReceiver::Demodulator CoreRadioIqReceiver::GetDemodulator() {
    return static_cast<Demodulator>(_demodulator.load(std::memory_order_acquire));
}

void CoreRadioIqReceiver::SetAudioFilteringEnabled(bool enabled) {
    _audioFilteringEnabled.store(enabled, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAudioLimitersEnabled(bool enabled) {
    _audioLimitersEnabled.store(enabled, std::memory_order_release);
}

void CoreRadioIqReceiver::SetNarrowbandNoiseBlankerEnable(bool enable) {
    _blankerEnabled.store(enable, std::memory_order_release);
}

void CoreRadioIqReceiver::SetNarrowbandNoiseBlankerThreshold(uint32_t threshold) {
    // The setting is converted before it is stored, so GetNarrowbandNoiseBlankerThreshold returns
    // the converted threshold, not the number passed in here.
    _blankerThreshold.store(CoreRadioNarrowbandNoiseBlanker::ThresholdForSetting(threshold),
                            std::memory_order_release);
}

void CoreRadioIqReceiver::AddNotch(uint32_t& notchId, uint32_t bandwidth, int offset) {
    _notches.AddNotch(notchId, bandwidth, offset);
}

void CoreRadioIqReceiver::RemoveNotch(uint32_t notchId) {
    _notches.RemoveNotch(notchId);
}

void CoreRadioIqReceiver::SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) {
    _notches.SetNotchBandwidth(notchId, bandwidth);
}

void CoreRadioIqReceiver::SetNotchOffset(uint32_t notchId, int offset) {
    _notches.SetNotchOffset(notchId, offset);
}

void CoreRadioIqReceiver::SetAgcEnable(bool enable) {
    _agcEnabled.store(enable, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAgcAttack(float value) {
    _agcAttack.store(value, std::memory_order_release);
    // Raised after the value: a worker that sees the flag also sees the value stored before it.
    // The release, hold, reference level and maximum gain setters rely on the same order.
    _agcSettingsChanged.store(true, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAgcRelease(float value) {
    _agcRelease.store(value, std::memory_order_release);
    _agcSettingsChanged.store(true, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAgcHold(float value) {
    _agcHold.store(value, std::memory_order_release);
    _agcSettingsChanged.store(true, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAgcRefLevel(uint32_t level) {
    // UINT32_MAX is reserved to mean that no level was ever set, so a caller passing exactly that
    // value gets 4294967294 instead.
    _agcRefLevel.store(level == kAgcRefLevelUnset ? level - 1 : level, std::memory_order_release);
    _agcSettingsChanged.store(true, std::memory_order_release);
}

void CoreRadioIqReceiver::SetAgcMaxGain(float gain) {
    // The AGC computes its gain as 10^exponent in single precision: above about 38 that is
    // infinite and turns silence into values that are not numbers.
    if (std::isnan(gain)) {
        return;
    }
    // NaN has to be rejected before this point, because std::min returns its first argument when
    // the comparison is false and would let it through.
    _agcMaxGain.store(std::min(gain, CoreRadioAgc::kMaxGainExponentLimit), std::memory_order_release);
    _agcSettingsChanged.store(true, std::memory_order_release);
}

void CoreRadioIqReceiver::SetSquelchEnable(bool enable) {
    // The setting goes to these processors whatever the current mode, so a later change of
    // demodulator finds it in place. The same holds for the threshold.
    _nfm.SetSquelchEnable(enable);
    _am.SetSquelchEnable(enable);
    _sam.SetSquelchEnable(enable);
    _ssb.SetSquelchEnable(enable);
}

void CoreRadioIqReceiver::SetSquelchThreshold(float threshold) {
    _nfm.SetSquelchThreshold(threshold);
    _am.SetSquelchThreshold(threshold);
    _sam.SetSquelchThreshold(threshold);
    _ssb.SetSquelchThreshold(threshold);
}

void CoreRadioIqReceiver::SetWfmStereoEnabled(bool enabled) {
    _wfm.SetEnableStereo(enabled);
}

void CoreRadioIqReceiver::SetWfmLowCutFrequency(uint32_t hz) {
    _wfm.SetLowCutFrequency(hz);
}

void CoreRadioIqReceiver::SetWfmHighCutFrequency(uint32_t hz) {
    _wfm.SetHighCutFrequency(hz);
}

void CoreRadioIqReceiver::SetWFmDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant timeConstant) {
    _wfm.SetDeemphasisMode(timeConstant);
}

void CoreRadioIqReceiver::SetAmLowCutFrequency(uint32_t hz) {
    // AM and SAM share one low cut, so switching between them keeps it.
    _am.SetLowCutFrequency(hz);
    _sam.SetLowCutFrequency(hz);
}

void CoreRadioIqReceiver::SetSsbLowCutFrequency(uint32_t hz) {
    _ssb.SetLowCutFrequency(hz);
}

void CoreRadioIqReceiver::SetNfmLowCutFrequency(uint32_t hz) {
    _nfm.SetLowFrequency(hz);
}

void CoreRadioIqReceiver::SetCwShiftFrequencyOffset(int hz) {
    // The shift lives in the SSB processor, and the edge update reads it back from there, so it
    // must be set first. The edges are recomputed in other modes too, which replaces any set by
    // hand.
    _ssb.SetCwShiftFrequency(hz);
    UpdateSelectionFilterParams();
    RequestRebuild(false, true);
}

int CoreRadioIqReceiver::GetCwShiftFrequencyOffset() {
    return _ssb.GetCwShiftFrequency();
}

void CoreRadioIqReceiver::SetPowerMeasurementMode(PowerMeasurementMode mode) {
    _powerMode.store(mode, std::memory_order_release);
}

ICoreRadioReceiver::PowerMeasurementMode CoreRadioIqReceiver::GetPowerMeasurementMode() {
    return static_cast<PowerMeasurementMode>(_powerMode.load(std::memory_order_acquire));
}

void CoreRadioIqReceiver::SetSelectionFilterEnable(bool enable) {}

void CoreRadioIqReceiver::SetSelectionFilterLower(int hz) {
    {
        std::lock_guard<std::mutex> lock(_edgeMutex);
        _edges.lower = hz;
        // Computed in 64 bits because two int32 edges can lie further apart than int32 holds:
        // -2000000000 to 2000000000 is 4000000000, which still fits the uint32 bandwidth.
        const int64_t width = static_cast<int64_t>(_edges.upper) - _edges.lower;
        _edges.center = static_cast<int32_t>(_edges.lower + width / 2);
        // Crossed or equal edges leave the bandwidth as it was, which matters while both edges are
        // being moved. Going from -4000..4000 to 5000..6000, the lower edge first gives a width of
        // -1000 and the bandwidth stays 8000; the upper edge then makes it 1000.
        if (width > 0) {
            _bandwidth.store(static_cast<uint32_t>(width), std::memory_order_release);
        }
    }
    RequestRebuild(false, true);
}

void CoreRadioIqReceiver::SetSelectionFilterUpper(int hz) {
    {
        std::lock_guard<std::mutex> lock(_edgeMutex);
        _edges.upper = hz;
        const int64_t width = static_cast<int64_t>(_edges.upper) - _edges.lower;
        // Half the width is added to the lower edge instead of halving the sum of the edges, which
        // could overflow int32. Edges of 300 and 2700 give 300 + 1200 = 1500.
        _edges.center = static_cast<int32_t>(_edges.lower + width / 2);
        if (width > 0) {
            _bandwidth.store(static_cast<uint32_t>(width), std::memory_order_release);
        }
    }
    RequestRebuild(false, true);
}

void CoreRadioIqReceiver::SetRawDecimation(uint32_t decimation) {
    _rawDecimation.store(decimation, std::memory_order_release);
}

uint32_t CoreRadioIqReceiver::GetRawDecimation() {
    return _rawDecimation.load(std::memory_order_acquire);
}

void CoreRadioIqReceiver::SetRawResamplerRate(double rate) {
    // Negative, infinite and NaN rates leave the previous rate in force. Zero is accepted and
    // makes GetOutputSampleRate fall back to the channel rate.
    if (!std::isfinite(rate) || rate < 0.0) {
        return;
    }
    _rawResamplerRate.store(rate, std::memory_order_release);
    // Neither flag is named, so this asks the worker to reconfigure without marking a bandwidth
    // change or a full rebuild.
    RequestRebuild(false, false);
}

double CoreRadioIqReceiver::GetRawResamplerRate() {
    return _rawResamplerRate.load(std::memory_order_acquire);
}

void CoreRadioIqReceiver::ResetRdsDecoder() {
    _wfm.ResetRds();
}

void CoreRadioIqReceiver::SetRdsDecoderEnable(bool enable) {
    _wfm.SetRdsDecodingEnable(enable);
}

void CoreRadioIqReceiver::SetIsRdsbStandard(bool isRbds) {
    _wfm.SetIsRbdsStandard(isRbds);
}

void CoreRadioIqReceiver::SetSamReportOffsetEnable(bool enable) {
    _sam.SetReportOffsetEnable(enable);
}

void CoreRadioIqReceiver::SetNoiseReductionEnable(bool enable) {
    // Only the atomic changes; unlike a bandwidth or mode change, this requests no rebuild.
    _noiseReductionEnabled.store(enable, std::memory_order_release);
}
