/*
 * Serves as the base of a device's receivers. Samples, remote data and device reports enter
 * through the On... methods, and results leave through callback slots, internal functions or the
 * audio sink. The processing in between belongs to the deriving classes; this base keeps the ids
 * and hooks and carries out one report itself, NotifyAudioReady. The settings after the callback
 * setters are optional: their defaults ignore the value, and the getters among them answer fixed
 * values. A caller therefore cannot tell from such a call whether a receiver supports the setting.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "display/CoreRadioFftWindow.h"
#include "dsp/CoreRadioWfmDemphasisFilter.h"
#include "interfaces/CoreRadioCallbackSlot.h"
#include "interfaces/CoreRadioTypes.h"
#include "interfaces/ICoreRadioReceiverAudioCallback.h"
#include "interfaces/ICoreRadioReceiverAudioFftCallback.h"
#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "interfaces/ICoreRadioReceiverFftCallback.h"
#include "interfaces/ICoreRadioReceiverGainCallback.h"
#include "interfaces/ICoreRadioReceiverHdrModeCallback.h"
#include "interfaces/ICoreRadioReceiverMainDisplayFftCallback.h"
#include "interfaces/ICoreRadioReceiverMpxFftCallback.h"
#include "interfaces/ICoreRadioReceiverOverloadCallback.h"
#include "interfaces/ICoreRadioReceiverPlaybackStatsCallback.h"
#include "interfaces/ICoreRadioReceiverPowerMeasurementCallback.h"
#include "interfaces/ICoreRadioReceiverRdsConstellationCallback.h"
#include "interfaces/ICoreRadioReceiverRdsUpdateCallback.h"
#include "interfaces/ICoreRadioReceiverSamOffsetCallback.h"
#include "interfaces/ICoreRadioReceiverWfmStereoCallback.h"
#include "rds/CoreRadioRdsGroupDecoderUpdate.h"
#include "threading/CoreRadioBuffer.h"
#include "threading/CoreRadioComplex.h"
#include "threading/CoreRadioSharedBuffer.h"

// One tunable receiver of a device.
//
// A receiver reports in two ways: to the director callback objects that the desktop program sets
// (through the 14 callback setters) and to internal functions set by engine components. For each
// report an implementation calls the director when one is set (and only when its Execute is not
// the interface's empty default, see CoreRadioInvokeCallback), otherwise the matching internal
// function if that is set. NotifyAudioReady is the one report that goes both ways.
//
// Reports arrive on engine threads. The 14 callback members are guarded slots: a setter may run
// while reports flow and returns only when no call on the previous object is still running, so
// the object may be deleted as soon as the setter that removed it returns. Implementations call
// them through CoreRadioInvokeCallback(slot, ...). The internal functions are set while the
// receiver is configured, before reports flow, and are not replaced while it runs.
class ICoreRadioReceiver {
public:
    // The numbers start at 1, so a zeroed variable holds no valid demodulator. The enum is
    // unscoped: it converts to an integer by itself, but a number needs a cast and a range check
    // on the way back.
    enum Demodulator : uint32_t {
        Am = 1,
        Usb = 2,
        Lsb = 3,
        Nfm = 4,
        Wfm = 5,
        Cw = 6,
        Sam = 7,
        RawIq = 8,  // no demodulation: decimated and resampled IQ through the raw-IQ function
    };

    // Here 0 is a valid value and means that nothing is measured, unlike in Demodulator.
    enum PowerMeasurementMode : uint32_t {
        PowerMeasurementOff = 0,
        PowerMeasurementRms = 1,
        PowerMeasurementPeak = 2,
    };

    using InternalAudioFunction = std::function<void(receiverid_t, const float*, uint32_t)>;
    using InternalMainDisplayFunction = std::function<void(receiverid_t, std::vector<uint8_t>&)>;
    using InternalPowerMeasurementFunction =
        std::function<void(receiverid_t, receivercontext_t, float, float, float)>;
    using InternalWfmStereoFunction = std::function<void(receiverid_t, receivercontext_t, bool)>;
    using InternalRawIqFunction = std::function<void(receiverid_t, complex_t*, uint32_t)>;
    using InternalNoiseFloorFunction = std::function<void(receiverid_t, receivercontext_t, float, uint32_t)>;
    using InternalRdsUpdateFunction =
        std::function<void(receiverid_t, receivercontext_t, const CoreRadioRdsGroupDecoderUpdate&)>;

    // audioSink: the owning device; not owned.
    ICoreRadioReceiver(ICoreRadioReceiverAudioSink& audioSink, receiverid_t receiverId,
                       audioinput_t audioInputId);
    // The deriving class's members are already gone when this runs, so reports must have ended
    // before a receiver is deleted.
    virtual ~ICoreRadioReceiver();

    // A copy would be a second receiver with the same receiver id and audio input id; the slots
    // cannot be copied either.
    ICoreRadioReceiver(const ICoreRadioReceiver&) = delete;
    ICoreRadioReceiver& operator=(const ICoreRadioReceiver&) = delete;

    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // The default does not follow Start: a receiver that leaves it as it is answers false even
    // while running.
    virtual bool IsStarted() { return false; }
    // The first three parameters are all double, and bufferMs and extraStages are both uint32_t,
    // so the compiler does not notice swapped arguments. Check the order at each call.
    virtual void Configure(double displayBandwidth, double inputSampleRate, double audioSampleRate,
                           uint32_t bufferMs, uint32_t extraStages, bool blockingInput) = 0;
    // The three overloads carry the same kind of samples in different containers, and a receiver
    // has to implement all of them. None takes its samples as const, so a caller should not count
    // on finding them unchanged afterwards.
    virtual void OnIqReady(CoreRadioBuffer<complex_t>& samples) = 0;
    virtual void OnIqReady(complex_t* samples, uint32_t count) = 0;
    virtual void OnIqReady(CoreRadioSharedBuffer<complex_t>& samples) = 0;
    // From here to OnRemoteRdsUpdateReady the defaults drop the data silently. A receiver fed by a
    // remote source has to override those that its mode delivers.
    virtual void OnCompressedAudioReady(uint8_t* packet, uint32_t length) {}
    virtual void OnRawAudioReady(float* samples, uint32_t count) {}
    virtual void OnCompressedMainDisplayReady(uint8_t* data, uint32_t length) {}
    virtual void OnCompressedChannelIqReady(uint8_t* data, uint32_t length) {}
    virtual void OnRemotePowerMeasurementReady(float value1, float value2, float value3) {}
    virtual void OnRemoteWfmStereoStatusReady(bool stereo) {}
    virtual void OnRemoteRdsUpdateReady(const CoreRadioRdsGroupDecoderUpdate& update) {}
    // The OnDevice... reports are pure, unlike the OnRemote... ones, so each concrete receiver has
    // to decide what to do with them.
    virtual void OnDeviceGainCorrectionReady(float db) = 0;
    virtual void OnDeviceGainReady(float gain, uint32_t value) = 0;
    virtual void OnDeviceOverloadReady(bool overload) = 0;
    virtual void OnDeviceHdrModeReady(bool enabled) = 0;
    virtual void OnDeviceDisplayFftReady(uint8_t* line, uint32_t width) = 0;
    virtual void OnDeviceDisplayFftNoiseFloorReady(float floor, uint32_t width) = 0;
    virtual void OnDevicePlaybackStatsReady(uint32_t value1, uint32_t value2, bool flag) = 0;
    virtual double GetMaxDisplayBandwidth() = 0;
    virtual double GetMaxDemodBandwidth() = 0;
    virtual double GetInputSampleRate() = 0;
    virtual double GetOutputSampleRate() = 0;
    // A default argument of a virtual method is taken from the static type of the call, not from
    // the override that runs. An override that states a different default would make the result
    // depend on the pointer type.
    virtual double GetDesiredInputBandwidth(bool includeExtraStages = true) = 0;
    // An override has to be const as well, or it declares a new method and calls through this base
    // still answer 0.
    virtual uint32_t GetDesiredExtraStageCount() const { return 0; }
    virtual void SetSourceSampleRate(double rate) {}
    virtual void SetAudioSampleRate(double rate) {}

    // An override of these setters still has to reach the slot's Set, because the wait for running
    // calls happens there.
    virtual void SetDisplayFftCallback(ICoreRadioReceiverFftCallback* callback) {
        _displayFftCallback.Set(callback);
    }
    virtual void SetMainDisplayFftCallback(ICoreRadioReceiverMainDisplayFftCallback* callback) {
        _mainDisplayFftCallback.Set(callback);
    }
    virtual void SetAudioFftCallback(ICoreRadioReceiverAudioFftCallback* callback) {
        _audioFftCallback.Set(callback);
    }
    virtual void SetMpxFftCallback(ICoreRadioReceiverMpxFftCallback* callback) {
        _mpxFftCallback.Set(callback);
    }
    // This slot is called in addition to the internal audio function or the sink, not instead of
    // them.
    virtual void SetAudioCallback(ICoreRadioReceiverAudioCallback* callback) { _audioCallback.Set(callback); }
    // When this callback handles the report, the internal power function does not get it, so an
    // engine component that relies on the internal function goes without while the host listens.
    virtual void SetPowerMeasurementCallback(ICoreRadioReceiverPowerMeasurementCallback* callback) {
        _powerMeasurementCallback.Set(callback);
    }
    // There is no internal gain function to fall back on, so the report goes nowhere while this
    // slot is empty.
    virtual void SetGainCallback(ICoreRadioReceiverGainCallback* callback) { _gainCallback.Set(callback); }
    virtual void SetOverloadCallback(ICoreRadioReceiverOverloadCallback* callback) {
        _overloadCallback.Set(callback);
    }
    virtual void SetHdrModeCallback(ICoreRadioReceiverHdrModeCallback* callback) {
        _hdrModeCallback.Set(callback);
    }
    virtual void SetWfmStereoCallback(ICoreRadioReceiverWfmStereoCallback* callback) {
        _wfmStereoCallback.Set(callback);
    }
    virtual void SetPlaybackStatsCallback(ICoreRadioReceiverPlaybackStatsCallback* callback) {
        _playbackStatsCallback.Set(callback);
    }
    virtual void SetRdsConstellationCallback(ICoreRadioReceiverRdsConstellationCallback* callback) {
        _rdsConstellationCallback.Set(callback);
    }
    virtual void SetRdsUpdateCallback(ICoreRadioReceiverRdsUpdateCallback* callback) {
        _rdsUpdateCallback.Set(callback);
    }
    virtual void SetSamOffsetCallback(ICoreRadioReceiverSamOffsetCallback* callback) {
        _samOffsetCallback.Set(callback);
    }

    virtual void SetAuxDisplayFftEnabled(bool enabled) {}
    virtual void SetAudioFftEnabled(bool enabled) {}
    virtual void SetMpxFftEnabled(bool enabled) {}
    // The default 0 stands for no size at all, so test it before dividing by it.
    virtual uint32_t GetDisplayFftSize() { return 0; }
    virtual void SetAuxDisplayFftOutputWidth(uint32_t width) {}
    virtual void SetAuxDisplayFftTopLevel(int level) {}
    virtual void SetAuxDisplayFftBottomLevel(int level) {}
    virtual void SetAuxDisplayFftPerSecond(uint32_t rate) {}
    virtual void SetAuxDisplayFftSize(uint32_t size) {}
    virtual void SetAuxDisplayFftWindow(CoreRadioFftWindow::WindowType window) {}
    virtual void SetAuxDisplayPreFilterEnable(bool enable) {}
    virtual void SetAuxDisplayCenterOffset(int64_t hz, uint32_t zoom) {}
    virtual void SetAudioFftOutputWidth(uint32_t width) {}
    virtual void SetAudioFftTopLevel(int level) {}
    virtual void SetAudioFftBottomLevel(int level) {}
    virtual void SetMpxFftOutputWidth(uint32_t width) {}
    virtual void SetMpxFftTopLevel(int level) {}
    virtual void SetMpxFftBottomLevel(int level) {}
    virtual void SetTuneOffset(int64_t hz) {}
    virtual void SetBandwidth(uint32_t hz) {}
    virtual void SetDemodulator(Demodulator demodulator) {}
    // The default answers Am whatever SetDemodulator was given, since the default setter stores
    // nothing.
    virtual Demodulator GetDemodulator() { return Am; }
    // Takes a signed int, while the device's SetReceiverAudioVolume takes an unsigned percentage;
    // a caller that forwards the value converts it.
    virtual void SetAudioVolume(int volume) {}
    virtual void SetAudioFilteringEnabled(bool enabled) {}
    virtual void SetAudioLimitersEnabled(bool enabled) {}
    virtual void SetNarrowbandNoiseBlankerEnable(bool enable) {}
    virtual void SetNarrowbandNoiseBlankerThreshold(uint32_t threshold) {}
    // The default leaves notchId unwritten.
    virtual void AddNotch(uint32_t& notchId, uint32_t bandwidth, int offset) {}
    // Returns nothing, so an unknown id goes unreported.
    virtual void RemoveNotch(uint32_t notchId) {}
    virtual void SetNotchBandwidth(uint32_t notchId, uint32_t bandwidth) {}
    virtual void SetNotchOffset(uint32_t notchId, int offset) {}
    virtual void SetAgcEnable(bool enable) {}
    virtual void SetAgcAttack(float value) {}
    virtual void SetAgcRelease(float value) {}
    virtual void SetAgcHold(float value) {}
    virtual void SetAgcRefLevel(uint32_t level) {}
    virtual void SetAgcMaxGain(float gain) {}
    virtual void SetSquelchEnable(bool enable) {}
    virtual void SetSquelchThreshold(float threshold) {}
    virtual void SetWfmStereoEnabled(bool enabled) {}
    virtual void SetWfmLowCutFrequency(uint32_t hz) {}
    virtual void SetWfmHighCutFrequency(uint32_t hz) {}
    virtual void SetWFmDeemphasisMode(CoreRadioWfmDemphasisFilter::TimeConstant timeConstant) {}
    virtual void SetAmLowCutFrequency(uint32_t hz) {}
    virtual void SetSsbLowCutFrequency(uint32_t hz) {}
    virtual void SetNfmLowCutFrequency(uint32_t hz) {}
    virtual void SetCwShiftFrequencyOffset(int hz) {}
    virtual int GetCwShiftFrequencyOffset() { return 0; }
    virtual void SetPowerMeasurementMode(PowerMeasurementMode mode) {}
    // Like GetDemodulator, a fixed answer: it stays PowerMeasurementRms even after
    // SetPowerMeasurementMode(PowerMeasurementOff) on a receiver that overrides neither.
    virtual PowerMeasurementMode GetPowerMeasurementMode() { return PowerMeasurementRms; }
    virtual void SetSelectionFilterEnable(bool enable) {}
    // The edges are set one at a time, so an implementation has to bear a crossed pair: going from
    // 100..200 to 300..400 by the lower edge first gives 300..200 until the upper edge follows.
    virtual void SetSelectionFilterLower(int hz) {}
    virtual void SetSelectionFilterUpper(int hz) {}
    virtual void SetRawDecimation(uint32_t decimation) {}
    virtual void SetRawResamplerRate(double rate) {}
    // A result of 0 means that the receiver offers no raw decimation, so check it before dividing
    // a sample rate by it.
    virtual uint32_t GetRawDecimation() { return 0; }
    virtual double GetRawResamplerRate() { return 0.0; }
    virtual void ResetRdsDecoder() {}
    virtual void SetRdsDecoderEnable(bool enable) {}
    virtual void SetIsRdsbStandard(bool isRbds) {}
    virtual void SetSamReportOffsetEnable(bool enable) {}
    virtual void SetNoiseReductionEnable(bool enable) {}

    // Installing a function diverts the audio: NotifyAudioReady then skips the audio sink, and
    // setting an empty function brings the sink back. The function gets the number of frames, not
    // floats, so 512 means 1024 values. Its pointer is const because the audio callback reads the
    // same samples afterwards.
    void SetInternalAudioCallback(InternalAudioFunction function) { _internalAudio = std::move(function); }
    // The function gets the row as a non-const vector and may change or empty it, so the receiver
    // must not rely on its content after the call.
    void SetInternalMainDisplayFftCallback(InternalMainDisplayFunction function) {
        _internalMainDisplay = std::move(function);
    }
    void SetInternalPowerMeasurementCallback(InternalPowerMeasurementFunction function) {
        _internalPowerMeasurement = std::move(function);
    }
    void SetInternalWfmStereoCallback(InternalWfmStereoFunction function) {
        _internalWfmStereo = std::move(function);
    }
    // Raw IQ has no callback slot, so this function is its only way out of the receiver.
    void SetInternalRawIqCallback(InternalRawIqFunction function) { _internalRawIq = std::move(function); }
    void SetInternalNoiseFloorCallback(InternalNoiseFloorFunction function) {
        _internalNoiseFloor = std::move(function);
    }
    void SetInternalRdsUpdateCallback(InternalRdsUpdateFunction function) {
        _internalRdsUpdate = std::move(function);
    }
    // A plain store without lock or atomic, so set the context before reports flow. Until then the
    // reports that carry it pass 0.
    void SetContextId(receivercontext_t contextId) { _contextId = contextId; }

    receiverid_t GetReceiverId() const { return _receiverId; }
    // NotifyAudioReady goes by the ids in its arguments and does not read the stored ones, so its
    // caller has to pass matching values.
    audioinput_t GetAudioInputId() const { return _audioInputId; }
    receivercontext_t GetContextId() const { return _contextId; }

    // Hands one block of output audio (frames stereo frames, two floats each) on: to the internal
    // audio function when set, otherwise to the audio sink; then to the audio callback (when it
    // overrides Execute) with the number of floats, twice the frames.
    void NotifyAudioReady(receiverid_t receiverId, audioinput_t inputId, float* samples, uint32_t frames,
                          bool muted);

protected:
    CoreRadioCallbackSlot<ICoreRadioReceiverMpxFftCallback> _mpxFftCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverFftCallback> _displayFftCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverMainDisplayFftCallback> _mainDisplayFftCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverAudioFftCallback> _audioFftCallback;
    // Invoked at the end of NotifyAudioReady, after non-finite samples have been replaced. Its
    // count is in floats: 512 frames are reported as 1024.
    CoreRadioCallbackSlot<ICoreRadioReceiverAudioCallback> _audioCallback;
    // A false result from CoreRadioInvokeCallback is the cue to try _internalPowerMeasurement.
    // Testing the slot against nullptr is not enough: an object that keeps the empty Execute would
    // swallow the report.
    CoreRadioCallbackSlot<ICoreRadioReceiverPowerMeasurementCallback> _powerMeasurementCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverGainCallback> _gainCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverOverloadCallback> _overloadCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverHdrModeCallback> _hdrModeCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverWfmStereoCallback> _wfmStereoCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverPlaybackStatsCallback> _playbackStatsCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverSamOffsetCallback> _samOffsetCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverRdsConstellationCallback> _rdsConstellationCallback;
    CoreRadioCallbackSlot<ICoreRadioReceiverRdsUpdateCallback> _rdsUpdateCallback;
    // The sink has to outlive the receiver. NotifyAudioReady uses it only while _internalAudio is
    // empty.
    ICoreRadioReceiverAudioSink& _audioSink;
    receiverid_t _receiverId;
    audioinput_t _audioInputId;
    // Passed on after the receiver id by the power, stereo, noise-floor and RDS functions; the
    // audio, main display and raw IQ functions do not carry it.
    receivercontext_t _contextId = 0;
    // Being empty is a state with a meaning here: it sends the audio to _audioSink.
    InternalAudioFunction _internalAudio;
    InternalMainDisplayFunction _internalMainDisplay;
    InternalPowerMeasurementFunction _internalPowerMeasurement;
    InternalWfmStereoFunction _internalWfmStereo;
    // With no slot and no sink behind it, raw IQ is dropped while this is empty; test it first,
    // since calling an empty std::function throws.
    InternalRawIqFunction _internalRawIq;
    InternalNoiseFloorFunction _internalNoiseFloor;
    // Gets the update by const reference, so a function that needs it after returning has to take
    // a copy.
    InternalRdsUpdateFunction _internalRdsUpdate;
};
