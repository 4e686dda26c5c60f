/*
 * Forms the control surface of one open device, between the host that gives commands and the
 * source that supplies the signal. Commands come in through the abstract operations, which a
 * deriving class has to turn into work on its receivers and its source. Results go out through the
 * protected hooks at the end of the class, which the host installs with the setters. This base
 * only stores those hooks; when they are called is up to the deriving class. Callback slots can be
 * swapped at run time, while the plain std::function members have no guard of their own.
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <utility>

#include "audio/CoreRadioAudioRoutingProcessor.h"
#include "display/CoreRadioFftWindow.h"
#include "interfaces/CoreRadioCallbackSlot.h"
#include "interfaces/CoreRadioTypes.h"
#include "interfaces/ICoreRadioDeviceDisconnectedCallback.h"
#include "interfaces/ICoreRadioDeviceFftCallback.h"
#include "interfaces/ICoreRadioDeviceIqCallback.h"
#include "interfaces/ICoreRadioDeviceNetworkStatisticsCallback.h"
#include "interfaces/ICoreRadioDeviceParamsChangedCallback.h"
#include "interfaces/ICoreRadioDeviceRemoteInformationCallback.h"
#include "interfaces/ICoreRadioReceiver.h"
#include "interfaces/ICoreRadioSource.h"

// One open device over one signal source. Receiver-setting operations take the receiver id first
// and answer false when no receiver has that id; device settings answer the source's result.
//
// The callback objects are held in guarded slots: a setter may run while reports flow and returns
// only when no call on the previous object is still running, so the object may be deleted as soon
// as the setter that removed it returns; implementations call them through
// CoreRadioInvokeCallback(slot, ...). The functions (audio hooks) are set while the device is
// configured, before reports flow, and are not replaced while it runs. The device owns neither its
// source nor the callback objects.
class ICoreRadioDevice {
public:
    using CreateAudioInputFunction = std::function<bool(audioinput_t&, bool)>;
    using RemoveAudioInputFunction = std::function<bool(audioinput_t)>;
    using AudioInputVolumeFunction = std::function<bool(audioinput_t, uint32_t)>;
    using AudioInputMuteFunction = std::function<bool(audioinput_t, bool)>;
    using AudioRoutingFunction =
        std::function<bool(audioinput_t, CoreRadioAudioRoutingProcessor::RoutingMode)>;
    using AudioOutputDeviceFunction = std::function<bool(audioinput_t, int)>;
    using AudioOutputGainEnabledFunction = std::function<bool(audioinput_t, bool)>;
    using AudioFunction = std::function<void(audioinput_t, float*, uint32_t)>;

    // Binds the source by reference for the life of the device, so the source has to outlive it.
    // The buffer length is stored as given, without a range check.
    ICoreRadioDevice(ICoreRadioSource& source, uint32_t audioBufferLengthMs);
    // Virtual, so that a device can be deleted through a pointer to this base. It does not call
    // Shutdown.
    virtual ~ICoreRadioDevice();

    // A copy would share the source and the receiver ids with the original; the slots and the
    // atomic flag cannot be copied either.
    ICoreRadioDevice(const ICoreRadioDevice&) = delete;
    ICoreRadioDevice& operator=(const ICoreRadioDevice&) = delete;

    // Takes the address of a reference, so this version cannot answer nullptr.
    virtual ICoreRadioSource* GetSource() { return &_source; }
    virtual uint64_t GetDeviceCenterFrequency() = 0;
    virtual double GetDeviceSampleRate() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // 0 on success, else the device's open result code.
    virtual uint32_t Open(const std::string& id, uint32_t option) = 0;
    // Answers a bool, while Open answers a code in which 0 means success. A truth test carried
    // over from one to the other is inverted.
    virtual bool Close() = 0;
    // Stops every thread that reaches into the device; it is then only fit to be destroyed.
    // Whoever deletes a device calls this first: a destructor runs too late for that, once the
    // parts of a derived device are gone.
    virtual void Shutdown() {}
    // The new id comes back through the pointer, so test the result before using the id.
    virtual bool AddReceiver(receiverid_t* receiverId) = 0;
    // Receiver ids are the lowest free value, so an id can come back for another receiver: with 1,
    // 2 and 3 in use, removing 2 lets the next AddReceiver hand out 2 again. Drop stored copies of
    // an id once its receiver is removed.
    virtual bool RemoveReceiver(receiverid_t receiverId) = 0;
    // Returns nothing, so unlike the setters below it cannot tell the caller that the id is
    // unknown.
    virtual void StartReceiver(receiverid_t receiverId) = 0;
    virtual void StopReceiver(receiverid_t receiverId) = 0;
    // A kept pointer shows nothing of a later RemoveReceiver, so look the receiver up by id again
    // instead of storing the result.
    virtual ICoreRadioReceiver* GetReceiver(receiverid_t receiverId) = 0;

    // ICoreRadioReceiver::SetTuneOffset returns nothing and is empty by default. An implementation
    // that forwards to it can therefore report that the id was found, but not that the offset took
    // effect.
    virtual bool SetReceiverTuneOffset(receiverid_t receiverId, int64_t hz) = 0;
    virtual bool SetReceiverBandwidth(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverDemodulator(receiverid_t receiverId,
                                        ICoreRadioReceiver::Demodulator demodulator) = 0;
    virtual bool SetReceiverAudioVolume(receiverid_t receiverId, uint32_t percent) = 0;
    // ICoreRadioReceiver has no mute setter. The hook with the matching shape is _audioInputMute,
    // which takes an audio input id, so the receiver id has to be translated first, as with
    // GetAudioInputId.
    virtual bool SetReceiverAudioMute(receiverid_t receiverId, bool mute) = 0;
    virtual bool SetReceiverAudioRouting(receiverid_t receiverId,
                                         CoreRadioAudioRoutingProcessor::RoutingMode mode) = 0;
    virtual bool SetReceiverAudioOutputDevice(receiverid_t receiverId, int device) = 0;
    virtual bool SetReceiverAudioFilterEnable(receiverid_t receiverId, bool enable) = 0;
    virtual bool SetReceiverAudioLimitersEnable(receiverid_t receiverId, bool enable) = 0;
    virtual bool SetReceiverAudioAmLowCut(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverAudioSsbLowCut(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverAudioWfmStereoEnable(receiverid_t receiverId, bool enable) = 0;
    // A plain number here, while ICoreRadioReceiver::SetWFmDeemphasisMode takes a TimeConstant.
    // The parameter type lets through any uint32_t, so the range has to be checked where the index
    // is mapped.
    virtual bool SetReceiverAudioWfmDeemphasisIndex(receiverid_t receiverId, uint32_t index) = 0;
    virtual bool SetReceiverAudioWfmLowCut(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverAudioWfmHighCut(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverAudioNfmLowCut(receiverid_t receiverId, uint32_t hz) = 0;
    virtual bool SetReceiverAgcEnable(receiverid_t receiverId, bool enable) = 0;
    virtual bool SetReceiverAgcThreshold(receiverid_t receiverId, uint32_t threshold) = 0;
    virtual bool SetReceiverAgcAttack(receiverid_t receiverId, float value) = 0;
    virtual bool SetReceiverAgcRelease(receiverid_t receiverId, float value) = 0;
    virtual bool SetReceiverAgcHold(receiverid_t receiverId, float value) = 0;
    virtual bool SetReceiverPowerMeasurementMode(receiverid_t receiverId,
                                                 ICoreRadioReceiver::PowerMeasurementMode mode) = 0;
    virtual bool SetReceiverSquelchEnable(receiverid_t receiverId, bool enable) = 0;
    virtual bool SetReceiverSquelchThreshold(receiverid_t receiverId, float threshold) = 0;
    virtual bool SetReceiverRdsDecoderEnable(receiverid_t receiverId, bool enable) = 0;
    // ICoreRadioReceiver::AddNotch returns nothing, and its default leaves the id unwritten. An
    // implementation that forwards to it should preset the id to 0, which is no valid notch id, to
    // be able to tell whether a notch was added.
    virtual bool AddReceiverNotch(receiverid_t receiverId, uint32_t* notchId, uint32_t bandwidth,
                                  int offset) = 0;
    // Notch ids are not reused during a receiver's life, unlike receiver ids: after 1, 2 and 3,
    // removing 2 leaves 4 as the next id.
    virtual bool RemoveReceiverNotch(receiverid_t receiverId, uint32_t notchId) = 0;
    virtual bool SetReceiverNotchBandwidth(receiverid_t receiverId, uint32_t notchId, uint32_t bandwidth) = 0;
    virtual bool SetReceiverNotchOffset(receiverid_t receiverId, uint32_t notchId, int offset) = 0;
    virtual bool ResetReceiverRdsDecoder(receiverid_t receiverId) = 0;
    virtual bool SetReceiverIsRbdsStandard(receiverid_t receiverId, bool isRbds) = 0;
    virtual bool SetReceiverCwShiftFrequency(receiverid_t receiverId, int hz) = 0;
    virtual bool SetReceiverNarrowbandNoiseBlankerEnable(receiverid_t receiverId, bool enable) = 0;
    virtual bool SetReceiverNarrowbandNoiseBlankerThreshold(receiverid_t receiverId, uint32_t threshold) = 0;
    virtual bool SetReceiverNoiseReductionEnable(receiverid_t receiverId, bool enable) = 0;

    // Main display; the client id is a receiver id.
    virtual void SetMainDisplayFftSize(uint32_t size) = 0;
    // Size, rate and window take no client id, so they hold for the whole main display; the
    // levels, width and offsets below are set per client.
    virtual void SetMainDisplayFftPerSecond(uint32_t rate) = 0;
    virtual void SetMainDisplayFftWindow(CoreRadioFftWindow::WindowType window) = 0;
    virtual void SetMainDisplayTopLevel(uint64_t client, int db) = 0;
    // Top and bottom arrive in separate calls, so a range can be upside down in between: moving
    // from -100..-50 to -40..0 by setting the bottom first gives -40..-50 until the top follows.
    virtual void SetMainDisplayBottomLevel(uint64_t client, int db) = 0;
    virtual void SetMainDisplayOutputWidth(uint64_t client, uint32_t pixels) = 0;
    virtual void SetMainDisplayCenterOffset(uint64_t client, int64_t hz, uint32_t zoom) = 0;
    virtual void SetMainDisplayOffset(uint64_t client, int64_t hz) = 0;
    // Returns the bandwidth that the client's extract really has.
    virtual double SetMainDisplayPrescaleEnable(uint64_t client, int64_t offsetHz, double bandwidthHz) = 0;
    // Undoes the prescale of the given client; the id is needed because each client has its own
    // extract.
    virtual void SetMainDisplayPrescaleDisable(uint64_t client) = 0;
    virtual void SetWidebandNoiseBlankEnable(bool enable) = 0;
    virtual void SetWidebandNoiseBlankThreshold(uint32_t threshold) = 0;

    virtual bool SetDeviceCenterFrequency(uint64_t hz) = 0;
    virtual bool SetDeviceSampleRate(double rate) = 0;
    virtual bool SetDeviceAntennaInput(uint32_t antenna) = 0;
    virtual bool SetDeviceLnaState(uint32_t state) = 0;
    // The limits come from GetDeviceSetPointMin, which depends on the sample rate, and
    // GetDeviceSetPointMax, which does not. A set point that was in range may need checking again
    // after a rate change.
    virtual bool SetDeviceSetPoint(int dbfs) = 0;
    virtual bool SetDeviceIfAgcAttack(uint32_t value) = 0;
    virtual bool SetDeviceIfAgcDecay(uint32_t value) = 0;
    virtual bool SetDeviceIfAgcDecayDelay(uint32_t value) = 0;
    virtual bool SetDeviceIfAgcDecayThreshold(uint32_t value) = 0;
    virtual bool SetDeviceIfGainReduction(uint32_t db) = 0;
    virtual bool SetDeviceAgcEnable(bool enable) = 0;
    virtual bool SetDeviceDabNotch(bool enable) = 0;
    virtual bool SetDeviceRfNotch(bool enable) = 0;
    virtual bool SetDeviceLowIfEnable(bool enable) = 0;
    virtual bool SetDeviceBiasTEnable(bool enable) = 0;
    virtual bool SetDeviceRefClkOutput(bool enable) = 0;
    virtual bool SetDeviceHdrEnable(bool enable) = 0;
    virtual bool SetDeviceDiversityEnable(bool enable) = 0;
    virtual bool SetDeviceDiversityAmplitude(float amplitude) = 0;
    virtual bool SetDeviceDiversityPhase(float phase) = 0;
    virtual bool SetDeviceDiversityAutoEnable(bool enable) = 0;
    virtual bool SetDeviceDiversityAutoBandwidth(uint32_t bandwidth) = 0;
    virtual bool SetDeviceDiversityAutoVfoFrequency(int64_t frequency) = 0;
    virtual bool SetDeviceRepeatEnable(bool enable) = 0;
    virtual bool SetDeviceSeek(uint32_t position) = 0;
    // A correction in parts per million grows with the frequency: 1 ppm is 100 Hz at 100 MHz and
    // 1000 Hz at 1 GHz.
    virtual bool SetDevicePpmCorrection(double ppm) = 0;

    virtual double GetDevicePpmCorrection() = 0;
    virtual uint32_t GetDeviceAntennaInput() = 0;
    virtual uint32_t GetDeviceAntennaMax(uint64_t frequency) = 0;
    virtual uint32_t GetDeviceLnaState() = 0;
    // The limit belongs to the frequency passed in, so a limit read for one center frequency need
    // not hold for another.
    virtual uint32_t GetDeviceLnaStateMax(uint64_t frequency) = 0;
    virtual int GetDeviceSetPoint() = 0;
    virtual int GetDeviceSetPointMin(double sampleRate) = 0;
    virtual int GetDeviceSetPointMax() = 0;
    virtual uint32_t GetDeviceIfAgcAttack() = 0;
    virtual uint32_t GetDeviceIfAgcDecay() = 0;
    virtual uint32_t GetDeviceIfAgcDecayDelay() = 0;
    virtual uint32_t GetDeviceIfAgcDecayThreshold() = 0;
    virtual uint32_t GetDeviceIfGainReduction() = 0;
    virtual bool GetDeviceAgcEnable() = 0;
    virtual bool GetDeviceRfNotchEnabled() = 0;
    virtual bool GetDeviceDabNotchEnabled() = 0;
    virtual bool GetDeviceLowIfEnabled() = 0;
    virtual bool GetDeviceBiasTEnabled() = 0;
    virtual bool GetDeviceHdrModeEnabled() = 0;
    virtual bool GetDeviceRefClkOutputEnabled() = 0;
    virtual bool GetDeviceRepeatEnabled() = 0;

    virtual bool GetCanSetCenterFrequency() = 0;
    virtual bool GetCanSetSampleRate() = 0;
    virtual bool GetSupportsZeroIfMode() = 0;
    virtual bool GetCanSetDisplayFftSize() = 0;
    virtual bool GetCanSetDisplayFftRate() = 0;
    virtual bool GetSupportsMultipleVrx() = 0;
    virtual bool GetSupportsHdr() = 0;
    virtual bool GetSupportsDiversity() = 0;
    virtual bool GetSupportsFullIQ() = 0;
    virtual bool GetSupportsRemoteInformation() = 0;
    virtual bool GetSupportsNetworkStatistics() = 0;
    virtual double GetDeviceMaxSampleRate() = 0;
    virtual uint64_t GetDeviceMaxCenterFrequency() = 0;
    virtual bool GetHaveExclusiveControl() = 0;
    virtual bool GetHasMultipleAntennas() = 0;
    virtual bool GetHasBiasT() = 0;
    virtual bool GetHasRfNotch() = 0;
    virtual bool GetHasDabNotch() = 0;
    virtual bool GetHasRefClkOutput() = 0;
    // The list is returned by value, so the caller may keep or change it without touching the
    // device.
    virtual std::list<std::string> GetAvailableAntennas() = 0;
    virtual bool GetSupportsPpmCorrection() = 0;
    virtual bool GetSupportsWidebandNoiseBlanker() = 0;
    virtual bool SupportsStreamSeeking() = 0;
    virtual uint32_t GetDisplayFftRateMin() = 0;
    virtual uint32_t GetDisplayFftRateMax() = 0;
    virtual uint32_t GetDisplayFftRateDefault() = 0;
    // This and the next two answer true unless overridden, so a device that lacks one of these
    // displays has to say so itself.
    virtual bool GetSupportsAuxDisplayFft() { return true; }
    virtual bool GetSupportsAudioFft() { return true; }
    virtual bool GetSupportsMpxFft() { return true; }
    // Empty by default; a device overrides it when a receiver's new bandwidth calls for work of
    // its own.
    virtual void OnReceiverBandwidthChanged(receiverid_t receiverId) {}

    // The audio hooks are plain std::function members: storing one takes no lock and waits for no
    // running call. An empty function is accepted, and calling an empty one throws
    // std::bad_function_call, so test a hook before use.
    void SetCreateAudioInputCallback(CreateAudioInputFunction function) {
        _createAudioInput = std::move(function);
    }
    void SetRemoveAudioInputCallback(RemoveAudioInputFunction function) {
        _removeAudioInput = std::move(function);
    }
    void SetAudioInputVolumeCallback(AudioInputVolumeFunction function) {
        _audioInputVolume = std::move(function);
    }
    void SetAudioInputMuteCallback(AudioInputMuteFunction function) { _audioInputMute = std::move(function); }
    void SetAudioRoutingCallback(AudioRoutingFunction function) { _audioRouting = std::move(function); }
    void SetAudioInputOutputDeviceCallback(AudioOutputDeviceFunction function) {
        _audioOutputDevice = std::move(function);
    }
    void SetAudioInputOutputGainEnabledCallback(AudioOutputGainEnabledFunction function) {
        _audioOutputGainEnabled = std::move(function);
    }
    // Passing nullptr empties the slot. With two calls running on engine threads and the setter on
    // a host thread, Set returns when the count has gone from 2 to 0. The caller must not hold a
    // lock that a running Execute needs, or neither side gets on.
    void SetDisplayFftCallback(ICoreRadioDeviceFftCallback* callback) { _displayFftCallback.Set(callback); }
    void SetIqCallback(ICoreRadioDeviceIqCallback* callback) { _iqCallback.Set(callback); }
    // Kept apart from the slot: installing a callback leaves this flag as it was, and it starts as
    // false. An implementation has to look at both before it delivers IQ. Clearing the flag does
    // not wait for a running Execute; emptying the slot does.
    void SetIqCallbackEnabled(bool enabled) { _iqCallbackEnabled = enabled; }
    // Execute receives only the kind of parameter, not its value, so the host reads the value back
    // through the getter: ParamLnaState leads to GetDeviceLnaState, for example.
    void SetParamsChangedCallback(ICoreRadioDeviceParamsChangedCallback* callback) {
        _paramsChangedCallback.Set(callback);
    }
    void SetAudioCallback(AudioFunction function) { _audio = std::move(function); }
    // When Execute itself calls this setter and no other call is running, Set finds one running
    // call and one of its own, and returns at once. The object is then still inside Execute, so it
    // may be deleted only after that call has returned.
    void SetDisconnectedCallback(ICoreRadioDeviceDisconnectedCallback* callback) {
        _disconnectedCallback.Set(callback);
    }
    void SetRemoteInformationCallback(ICoreRadioDeviceRemoteInformationCallback* callback) {
        _remoteInformationCallback.Set(callback);
    }
    void SetNetworkStatisticsCallback(ICoreRadioDeviceNetworkStatisticsCallback* callback) {
        _networkStatisticsCallback.Set(callback);
    }

protected:
    uint32_t _audioBufferLength;  // milliseconds
    // Hands the new input's id back through its reference argument, and the bool tells whether
    // there is one.
    CreateAudioInputFunction _createAudioInput;
    RemoveAudioInputFunction _removeAudioInput;
    AudioInputVolumeFunction _audioInputVolume;
    AudioInputMuteFunction _audioInputMute;
    AudioRoutingFunction _audioRouting;
    AudioOutputDeviceFunction _audioOutputDevice;
    AudioOutputGainEnabledFunction _audioOutputGainEnabled;
    // A reference cannot be reseated, so a device stays with one source for life.
    ICoreRadioSource& _source;
    CoreRadioCallbackSlot<ICoreRadioDeviceFftCallback> _displayFftCallback;
    CoreRadioCallbackSlot<ICoreRadioDeviceIqCallback> _iqCallback;
    // Atomic because the host may write it while an engine thread reads it; it guards no other
    // data.
    std::atomic<bool> _iqCallbackEnabled{false};
    CoreRadioCallbackSlot<ICoreRadioDeviceParamsChangedCallback> _paramsChangedCallback;
    AudioFunction _audio;
    CoreRadioCallbackSlot<ICoreRadioDeviceDisconnectedCallback> _disconnectedCallback;
    CoreRadioCallbackSlot<ICoreRadioDeviceRemoteInformationCallback> _remoteInformationCallback;
    CoreRadioCallbackSlot<ICoreRadioDeviceNetworkStatisticsCallback> _networkStatisticsCallback;
};
