/*
 * Presents one extra receiver on an already open device through the same interface a whole device
 * uses, so callers can hold either. One table, VRX_OWN_PROPERTIES, sorts properties into those
 * kept in the receiver's model, those answered by the parent device and those whose writes are
 * dropped; what neither the table nor a hand-written member covers falls back to the plain values
 * of VirtualReceiverStoredSurface. A changed setting such as the squelch threshold goes from its
 * property setter to an Update operation and on to ReceiverSettings, which calls back through the
 * private ReceiverSettingsHost members for handles, running state and change notices. Engine
 * results come in through the listener callbacks.
 */
#pragma once

#include <QtCore/QObject>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Veltrix.Shared/CoreRadioListeners.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"
#include "Veltrix/Controllers/ReceiverSettings.h"
#include "Veltrix/Controllers/VirtualReceiverStoredSurface.h"
#include "Veltrix/Models/IAudioAgcProfilesController.h"
#include "Veltrix/Models/VirtualReceiverModel.h"

// Forward declarations are enough here because this header holds these classes by reference or
// pointer and calls nothing on them.
class ModuleController;
class RadioDeviceController;
namespace veltrix::native {
class QtCallQueue;
}

// What a virtual receiver answers to the members that belong to a device.
class VirtualReceiverNotSupported : public std::logic_error {
public:
    // The message is fixed and does not say which member was called. As a std::logic_error it
    // marks a mistake in the caller, not a condition to retry.
    VirtualReceiverNotSupported() : std::logic_error("This should not be called") {}
};

// clang-format off
#define VRX_OWN_PROPERTIES(FORWARD, ANNOUNCE, MEASURED, PARENT, PARENT_MODEL, VIA_PARENT, FIXED) \
    FORWARD(AudioAgcProfileType, AudioAgcProfile, RW, UpdateAudioAgcProfile) \
    FORWARD(bool, NarrowbandNoiseBlankerEnable, RW, UpdateNarrowbandNoiseBlankerEnable) \
    FORWARD(uint32_t, NarrowbandNoiseBlankerThreshold, RW, UpdateNarrowbandNoiseBlankerThreshold) \
    FORWARD(bool, NoiseReductionEnable, RW, UpdateNoiseReductionEnable) \
    FORWARD(int32_t, CwShiftFrequencyOffset, RW, UpdateCwShiftFrequencyOffset) \
    FORWARD(bool, SquelchEnabled, RW, UpdateSquelchEnabled) \
    FORWARD(float, SquelchThreshold, RW, UpdateSquelchThreshold) \
    FORWARD(::PowerMeasurementMode, PowerMeasurementMode, RW, UpdatePowerMeasurementMode) \
    FORWARD(uint32_t, AudioVolumePercent, RW, UpdateAudioVolumePercent) \
    FORWARD(bool, AudioMuteEnabled, RW, UpdateAudioMute) \
    FORWARD(uint64_t, DeviceTunedFrequency, RW, SetTunedFrequency) \
    FORWARD(uint32_t, FilterBandwidth, RW, UpdateFilterBandwidth) \
    FORWARD(::Demodulator, Demodulator, RW, UpdateDemodulator) \
    FORWARD(int32_t, DisplayTopLevel, RW, UpdateDisplayTopLevel) \
    FORWARD(int32_t, DisplayBottomLevel, RW, UpdateDisplayBottomLevel) \
    FORWARD(float, AgcRefLevel, RW, UpdateAgcRefLevel) \
    FORWARD(bool, AuxDisplayPrefilterEnable, RW, UpdateAuxDisplayPrefilterEnable) \
    FORWARD(uint32_t, AuxDisplayFftSize, RW, UpdateAuxDisplayFftSize) \
    FORWARD(::FftWindowType, AuxDisplayFftWindow, RW, UpdateAuxDisplayFftWindow) \
    FORWARD(uint32_t, AuxDisplayFftRate, RW, UpdateAuxDisplayFftRate) \
    FORWARD(int32_t, AuxDisplayTopLevel, RW, UpdateAuxDisplayTopLevel) \
    FORWARD(int32_t, AuxDisplayBottomLevel, RW, UpdateAuxDisplayBottomLevel) \
    FORWARD(bool, AgcEnabled, RW, UpdateAgcEnabled) \
    FORWARD(uint32_t, AudioDeviceIndex, RW, UpdateAudioOutputDevice) \
    FORWARD(AudioRoutingMode, SelectedAudioRoutingMode, RW, UpdateAudioRoutingMode) \
    FORWARD(bool, AudioFilterEnabled, RW, UpdateAudioFiltersEnabled) \
    FORWARD(bool, AudioLimitersEnabled, RW, UpdateAudioLimitersEnabled) \
    FORWARD(uint32_t, AmLowCutFrequency, RW, UpdateAmLowCutFrequency) \
    FORWARD(uint32_t, NfmLowCutFrequency, RW, UpdateNfmLowCutFrequency) \
    FORWARD(uint32_t, SsbLowCutFrequency, RW, UpdateSsbLowCutFrequency) \
    FORWARD(uint32_t, WfmLowCutFrequency, RW, UpdateWfmLowCutFrequency) \
    FORWARD(uint32_t, WfmHighCutFrequency, RW, UpdateWfmHighCutFrequency) \
    FORWARD(bool, WfmStereoEnable, RW, UpdateWfmStereoEnable) \
    FORWARD(bool, RdsDecoderEnable, RW, UpdateRdsDecoderEnable) \
    FORWARD(WfmDeemphasisTimeConstant, WfmDeemphasisMode, RW, UpdateWfmDeemphasisMode) \
    FORWARD(uint32_t, AuxDisplayViewZoom, RW, UpdateAuxDisplayViewZoom) \
    FORWARD(int32_t, SelectionFilterLower, RW, UpdateSelectionFilterLower) \
    FORWARD(int32_t, SelectionFilterUpper, RW, UpdateSelectionFilterUpper) \
    ANNOUNCE(bool, SidebarIsVisible, RW) \
    ANNOUNCE(bool, FrequencyExpanderOpen, RW) \
    ANNOUNCE(bool, ControlExpanderOpen, RW) \
    ANNOUNCE(bool, AgcExpanderOpen, RW) \
    ANNOUNCE(bool, AudioExpanderOpen, RW) \
    ANNOUNCE(bool, BandsExpanderOpen, RW) \
    ANNOUNCE(bool, OptionsExpanderOpen, RW) \
    ANNOUNCE(bool, StatsEnabled, RW) \
    ANNOUNCE(bool, PeakDetectionEnable, RW) \
    ANNOUNCE(uint32_t, PeakDetectionThreshold, RW) \
    ANNOUNCE(bool, FrequencyTicks, RW) \
    ANNOUNCE(bool, FillSpectrum, RW) \
    ANNOUNCE(bool, DigitsSwapped, RW) \
    ANNOUNCE(uint32_t, MeasurementDisplayIndex, RW) \
    ANNOUNCE(float, ViewScale, RW) \
    ANNOUNCE(uint32_t, DisplaySpectrumAveraging, RW) \
    ANNOUNCE(uint32_t, DisplayWaterfallAveraging, RW) \
    ANNOUNCE(uint32_t, DisplayWaterfallGain, RW) \
    ANNOUNCE(uint32_t, DisplayWaterfallContrast, RW) \
    ANNOUNCE(uint32_t, AuxDisplaySpectrumAveraging, RW) \
    ANNOUNCE(uint32_t, AuxDisplayWaterfallAveraging, RW) \
    ANNOUNCE(uint32_t, AuxDisplayWaterfallGain, RW) \
    ANNOUNCE(uint32_t, AuxDisplayWaterfallContrast, RW) \
    ANNOUNCE(double, DemodSampleRate, RW) \
    ANNOUNCE(double, TuningStep, RW) \
    ANNOUNCE(bool, TuningStepEnabled, RW) \
    ANNOUNCE(bool, TuningStepSnapEnabled, RW) \
    ANNOUNCE(::CustomFilterBandwidths, CustomFilterBandwidths, RW) \
    MEASURED(float, PowerMeasurementValue, RO) \
    MEASURED(float, SMeterValue, RO) \
    MEASURED(float, SNR, RO) \
    MEASURED(float, Gain, RO) \
    MEASURED(bool, OverloadActive, RO) \
    PARENT(ControllerTextList, AvailableDemodulators, RO) \
    PARENT(ControllerTextList, AudioDevices, RO) \
    PARENT(double, DeviceMaxSampleRate, RO) \
    PARENT(uint64_t, DeviceMaxCenterFrequency, RO) \
    PARENT(bool, SupportsAuxDisplayFft, RO) \
    PARENT(bool, SupportsAudioFft, RO) \
    PARENT(bool, SupportsMpxFft, RO) \
    PARENT(bool, Opened, RW) \
    PARENT(bool, Started, RW) \
    PARENT(bool, SupportsAuxSpectrum, RW) \
    PARENT_MODEL(uint64_t, DeviceCenterFrequency, RW, DeviceCenterFrequency) \
    PARENT_MODEL(uint64_t, VirtualCenterFrequency, RW, DeviceCenterFrequency) \
    PARENT_MODEL(double, DeviceSampleRate, RW, DeviceSampleRate) \
    PARENT_MODEL(double, VirtualSampleRate, RW, DeviceSampleRate) \
    PARENT_MODEL(double, DevicePpmCorrection, RW, DevicePpmCorrection) \
    PARENT_MODEL(uint64_t, OverrideCenterFrequency, RW, OverrideCenterFrequency) \
    PARENT_MODEL(uint32_t, DisplayFftSize, RW, DisplayFftSize) \
    PARENT_MODEL(bool, HdrModeActive, RW, HdrModeActive) \
    PARENT_MODEL(bool, SupportsHdrMode, RW, SupportsHdrMode) \
    VIA_PARENT(uint64_t, TotalTimeSeconds, RW) \
    VIA_PARENT(uint64_t, CurrentTimeSeconds, RW) \
    VIA_PARENT(std::string, IQFilename, RW) \
    VIA_PARENT(bool, ShowFileControls, RW) \
    FIXED(float, AgcRefLevelMin, RO) \
    FIXED(float, AgcRefLevelMax, RO) \
    FIXED(int32_t, SelectedBandGroupIndex, RW) \
    FIXED(bool, DisplayBandFrameEnabled, RW) \
    FIXED(uint64_t, DisplayBandFrameStart, RW) \
    FIXED(uint64_t, DisplayBandFrameEnd, RW) \
    FIXED(settings_json::Text, DisplayBandFrameLabel, RW) \
    FIXED(bool, IsMainReceiver, RO) \
    FIXED(bool, IsSecondaryDevice, RO) \
    FIXED(bool, SupportsMultipleVrx, RO) \
    FIXED(uint64_t, DeviceHandle, RO) \
    FIXED(bool, CanSetDisplayFftSize, RW) \
    FIXED(bool, SupportsSettingsMenu, RW) \
    FIXED(bool, SupportsDeviceSelection, RW) \
    FIXED(bool, TouchControlsEnabled, RW)
// clang-format on

// One further receiver on the device a RadioDeviceController has open: its own tuning inside the
// device's band, demodulator, audio and displays, while the front end stays the parent's. Nothing
// of it is saved. State lives on the user-interface thread; the engine's threads only pass
// display rows on or post their values back here.
class VirtualReceiverController final : public QObject,
                                        public VirtualReceiverStoredSurface,
                                        public veltrix::IMainDisplayFftListener,
                                        public veltrix::IPowerMeasurementListener,
                                        public veltrix::IOverloadListener,
                                        public veltrix::IHdrModeListener,
                                        public veltrix::IWfmStereoListener,
                                        public veltrix::IGainListener,
                                        public veltrix::IAuxDisplayFftListener,
                                        public veltrix::IReceiverAudioFftListener,
                                        public veltrix::IReceiverAudioListener,
                                        public veltrix::IReceiverMpxFftListener,
                                        public veltrix::IReceiverRdsConstellationListener,
                                        public veltrix::IReceiverRdsUpdateListener,
                                        private ReceiverSettingsHost {
public:
    using Backend = veltrix::ICoreRadioBackend;

    // The backend and the parent device are references that are kept as members, so both must
    // outlive this object. The other three collaborators come as pointers and are kept without
    // ownership.
    VirtualReceiverController(Backend& backend, VrxIdentifier vrxId,
                              RadioDeviceController& radioDeviceController,
                              IDisplayRouterController* displayRouter, ModuleController* moduleController,
                              IAudioAgcProfilesController* audioAgcProfilesController);
    ~VirtualReceiverController() override;
    // A copy could not work: _settings is built from this object's own _receiver and from *this,
    // so a copied controller would still be tied to the source object's state.
    VirtualReceiverController(const VirtualReceiverController&) = delete;
    VirtualReceiverController& operator=(const VirtualReceiverController&) = delete;

    // Returns the live model, not a snapshot. Callers can read it but must change it through the
    // setters or Update operations, which also take care of notices and engine calls where a
    // property needs them.
    const VirtualReceiverModel& Model() const { return _receiver; }
    // The device path this receiver runs on.
    RadioDeviceController& ParentDevice() const { return _radioDeviceController; }
    // Reads 0 on a newly built object, as the field starts at that value.
    uint64_t ReceiverHandle() const { return _receiverHandle; }
    bool ReceiverStarted() const { return _started; }
    std::string GetDeviceDisplayName() const;

    // --- events ---
    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }
    // The event accessors hand out references to members, so a subscription lives in this object.
    // A subscriber must not keep the reference after the controller is destroyed.
    MainFftAvailable& OnMainFftAvailable() override { return onMainFftAvailable_; }
    AuxFftAvailable& OnAuxFftAvailable() override { return onAuxFftAvailable_; }
    AudioFftAvailable& OnAudioFftAvailable() override { return onAudioFftAvailable_; }
    SamOffsetAvailableDelegate& OnSamOffsetAvailable() override { return onSamOffsetAvailable_; }
    ApplicationStateRestored& OnApplicationStateRestored() override { return onApplicationStateRestored_; }
    RequestIqFileDialogDelegate& OnRequestIqFileDialog() override { return onRequestIqFileDialog_; }
    // The interface requires this event, so subscribers can attach as they would on a device.
    // RequestNewVrx below has an empty body and does not raise it.
    RequestNewVrxDelegate& OnRequestNewVrx() override { return onRequestNewVrx_; }
    RequestDisableBandFramingDelegate& OnRequestDisableBandFraming() override {
        return onRequestDisableBandFraming_;
    }
    RequestBandFramingDelegate& OnRequestBandFraming() override { return onRequestBandFraming_; }
    OpenFailureDelegate& OnOpenFailure() override { return onOpenFailure_; }
    AuthenticationRequiredDelegate& OnAuthenticationRequired() override { return onAuthenticationRequired_; }
    DeviceDisconnectedDelegate& OnDeviceDisconnected() override { return onDeviceDisconnected_; }

    // --- lifecycle ---
    void Open() override;
    void Start(int32_t deviceIndex) override;
    void Stop() override;
    void Close() override;
    void InitDefaults();
    // The empty bodies from here on let code that treats devices and receivers alike make these
    // calls without asking which it has. They ignore the request silently, in contrast to the
    // members further down that throw.
    void SaveApplicationState() override {}
    void BindDisplayRouter() override {}
    void UnbindDisplayRouter() override {}
    void OnPrimaryDevicePropertyChanged(const std::string&) override {}
    void RequestNewVrx() override {}
    void RequestDisableBandFraming() override {}
    void RequestBandFraming(const std::string&) override {}
    void SetDisplayPrescaleDisable() override {}
    // Gives 0.0 whatever the arguments, so the result must not be used as a divisor or taken for a
    // real scale.
    double SetDisplayPrescale(int64_t, double) override { return 0.0; }
    bool HasSecondaryDevice(int32_t) override { return false; }
    // A receiver cannot have receivers of its own. The answer is a null pointer and not an
    // exception, so a caller has to test it before use.
    IRadioDeviceController* AddVirtualReceiver() override { return nullptr; }
    void RemoveVirtualReceiver(IRadioDeviceController* vrx) override;
    // Members of a device, not of a receiver.
    IRadioDeviceController* AddSecondaryDevice() override { throw VirtualReceiverNotSupported(); }
    // These throw where the earlier ones do nothing, so a caller holding an IRadioDeviceController
    // must know it has a real device before calling them. Turning one into an empty body would
    // hide a misdirected call.
    void RemoveSecondaryDevice() override { throw VirtualReceiverNotSupported(); }
    void RefreshDeviceList() override { throw VirtualReceiverNotSupported(); }
    void SetHdrEnable(bool) override { throw VirtualReceiverNotSupported(); }
    void SetSeek(uint32_t) override { throw VirtualReceiverNotSupported(); }
    void UpdateIqFileName(const std::string&) override { throw VirtualReceiverNotSupported(); }

    void ApplyReceiverSettings();
    void ApplyDisplaySettings();
    void ApplyAudioSettings();

    // --- tuning, filter, display geometry, notches ---
    void SetTunedFrequency(uint64_t frequency);
    // Distinct from SetTunedFrequency above, which is the operation that the DeviceTunedFrequency
    // property setter calls, and then only for a value that differs from the model's.
    void UpdateTunedFrequency(uint64_t frequency);
    // The operations behind the FilterBandwidth and SelectionFilterLower/Upper properties: they
    // act even when the value is unchanged.
    void UpdateFilterBandwidth(uint32_t bandwidth) { _settings.UpdateFilterBandwidth(bandwidth); }
    void BandwidthChanged() { _settings.BandwidthChanged(); }
    void UpdateSelectionFilterLower(int32_t lower) { _settings.UpdateSelectionFilterLower(lower); }
    void UpdateSelectionFilterUpper(int32_t upper) { _settings.UpdateSelectionFilterUpper(upper); }
    void SetMainDisplayViewZoom(uint32_t zoom);
    void SetMainDisplayViewOffset(int64_t offset);
    // Ignores its argument. The ViewScale property is separate: its setter stores the value in the
    // model and announces it.
    void SetMainDisplayViewScale(float) {}
    void SetAudioFftEnabled(bool enabled);
    void SetAuxFftEnabled(bool enabled);
    void SetMpxFftEnabled(bool enabled);
    // RBDS is the North American form of RDS. It gives programme type codes other names, so the
    // same received code reads differently under the two standards.
    void SetRdsStandard(bool isRbds);
    void ResetRdsDecoder() override;
    // Lets outside code raise a change notice in this receiver's name: the sender is this object,
    // as with the private Notify. It does not check that the name belongs to a property or that a
    // value changed.
    void NotifyPropertyChanged(const std::string& propertyName) {
        propertyChanged_.Raise(this, propertyName);
    }
    // The notch members return the bool that ReceiverSettings gives. The id comes back through the
    // reference parameter and is what the remove, offset and bandwidth calls take, so test the
    // result before relying on it.
    bool InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) override {
        return _settings.InsertReceiverNotch(offset, bandwidth, notchId);
    }
    bool RemoveReceiverNotch(uint32_t notchId) override { return _settings.RemoveReceiverNotch(notchId); }
    bool SetReceiverNotchOffset(uint32_t notchId, int64_t offset) override {
        return _settings.SetReceiverNotchOffset(notchId, offset);
    }
    bool SetReceiverNotchBandwidth(uint32_t notchId, uint32_t bandwidth) override {
        return _settings.SetReceiverNotchBandwidth(notchId, bandwidth);
    }

    // --- the receiver-level Update family, shared with the device path ---
#define VRX_SHARED_UPDATE(Operation, Type) \
    void Operation(Type value) {           \
        _settings.Operation(value);        \
    }
    // Each line makes one public operation of the same name as the one in ReceiverSettings; this
    // one becomes void UpdateDisplayTopLevel(int32_t value), which passes value to _settings.
    // There is no equality test here. With the volume already at 40, SetAudioVolumePercent(40)
    // stops in the property setter, while UpdateAudioVolumePercent(40) still reaches _settings.
    // Use the property for ordinary changes and the operation to apply a value again.
    VRX_SHARED_UPDATE(UpdateDisplayTopLevel, int32_t)
    VRX_SHARED_UPDATE(UpdateDisplayBottomLevel, int32_t)
    VRX_SHARED_UPDATE(UpdateDisplaySpectrumAveraging, uint32_t)
    VRX_SHARED_UPDATE(UpdateDisplayWaterfallAveraging, uint32_t)
    VRX_SHARED_UPDATE(UpdateAudioAgcProfile, AudioAgcProfileType)
    VRX_SHARED_UPDATE(UpdateAgcRefLevel, float)
    VRX_SHARED_UPDATE(UpdateAgcEnabled, bool)
    VRX_SHARED_UPDATE(UpdateDemodulator, ::Demodulator)
    VRX_SHARED_UPDATE(UpdateAudioVolumePercent, uint32_t)
    VRX_SHARED_UPDATE(UpdateAudioMute, bool)
    VRX_SHARED_UPDATE(UpdatePowerMeasurementMode, ::PowerMeasurementMode)
    VRX_SHARED_UPDATE(UpdateAudioOutputDevice, uint32_t)
    VRX_SHARED_UPDATE(UpdateAudioRoutingMode, AudioRoutingMode)
    VRX_SHARED_UPDATE(UpdateAudioFiltersEnabled, bool)
    VRX_SHARED_UPDATE(UpdateAudioLimitersEnabled, bool)
    VRX_SHARED_UPDATE(UpdateAmLowCutFrequency, uint32_t)
    VRX_SHARED_UPDATE(UpdateNfmLowCutFrequency, uint32_t)
    VRX_SHARED_UPDATE(UpdateSsbLowCutFrequency, uint32_t)
    VRX_SHARED_UPDATE(UpdateCwShiftFrequencyOffset, int32_t)
    VRX_SHARED_UPDATE(UpdateRdsDecoderEnable, bool)
    VRX_SHARED_UPDATE(UpdateWfmStereoEnable, bool)
    VRX_SHARED_UPDATE(UpdateWfmLowCutFrequency, uint32_t)
    VRX_SHARED_UPDATE(UpdateWfmHighCutFrequency, uint32_t)
    VRX_SHARED_UPDATE(UpdateWfmDeemphasisMode, WfmDeemphasisTimeConstant)
    VRX_SHARED_UPDATE(UpdateAuxDisplayTopLevel, int32_t)
    VRX_SHARED_UPDATE(UpdateAuxDisplayBottomLevel, int32_t)
    VRX_SHARED_UPDATE(UpdateAuxDisplayViewZoom, uint32_t)
    VRX_SHARED_UPDATE(UpdateAuxDisplayPrefilterEnable, bool)
    VRX_SHARED_UPDATE(UpdateAuxDisplayFftSize, uint32_t)
    VRX_SHARED_UPDATE(UpdateAuxDisplayFftRate, uint32_t)
    VRX_SHARED_UPDATE(UpdateAuxDisplayFftWindow, ::FftWindowType)
    VRX_SHARED_UPDATE(UpdateSquelchEnabled, bool)
    VRX_SHARED_UPDATE(UpdateSquelchThreshold, float)
    VRX_SHARED_UPDATE(UpdateNarrowbandNoiseBlankerEnable, bool)
    VRX_SHARED_UPDATE(UpdateNarrowbandNoiseBlankerThreshold, uint32_t)
    VRX_SHARED_UPDATE(UpdateNoiseReductionEnable, bool)
#undef VRX_SHARED_UPDATE

    // --- engine callbacks ---
    void OnMainDisplayFftReady(std::span<const uint8_t> bins) override;
    // From here on the callbacks carry an id, which the main display callback above does not have.
    // The span only views the caller's buffer, so data meant for another thread has to be copied
    // before this returns.
    void OnAuxDisplayFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnReceiverAudioFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnReceiverMpxFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnReceiverRdsConstellationReady(uint64_t id, std::span<const float> points) override;
    // The strings are references borrowed from the caller. Work deferred to another thread must
    // capture copies of them, or it may read text that is already gone.
    void OnReceiverRdsUpdateReady(uint64_t id, veltrix::RdsUpdateType updateType, uint16_t piCode,
                                  const std::string& ps, const std::string& radioText, const std::string& pty,
                                  bool isAText) override;
    void OnReceiverAudioReady(uint64_t id, std::span<const float> audio, bool squelchMuted) override;
    // Three floats in a row, with the S-meter value first, whereas the property table lists
    // PowerMeasurementValue before SMeterValue. Swapping two of them still compiles, so match them
    // by name when editing.
    void OnPowerMeasurementReady(uint64_t id, float smeterValue, float powerMeasurement, float snr) override;
    // Two different quantities arrive together: gain is a float and ifgr an unsigned integer. The
    // class has a property for each, Gain and IfGr, and SetIfGr stores without raising a notice.
    void OnGainReady(uint64_t id, float gain, uint32_t ifgr) override;
    void OnOverloadReady(uint64_t id, bool overload) override;
    void OnHdrModeReady(uint64_t id, bool hdrMode) override;
    void OnWfmStereoChange(uint64_t id, bool wfmStereo) override;

    // --- properties ---
#define VRX_SETTER_NOOP_RW(Type, Name) \
    void Set##Name(Type) override {}
// Expands to nothing because the stored surface gives a read-only property no setter to override.
// VRX_SETTER_NOOP_##Access picks between this and the RW form by pasting the table's RO or RW onto
// the name.
#define VRX_SETTER_NOOP_RO(Type, Name)
// The getter reads the model; the setter hands a changed value to Operation and does not itself
// store or announce. Writing the test as !(value == ...) asks only for operator== of the type. It
// also means a NaN float counts as changed on every write, since NaN equals nothing, itself
// included.
#define VRX_FORWARD(Type, Name, Access, Operation) \
    Type Name() const override {                   \
        return _receiver.Name();                   \
    }                                              \
    void Set##Name(Type value) override {          \
        if (!(value == _receiver.Name())) {        \
            Operation(value);                      \
        }                                          \
    }
// For values that need no engine call. The model is written before the notice goes out, so a
// listener that reads the property back gets the new value; reversing the two lines would show it
// the old one. #Name makes the notice text from the property name, so SetViewScale announces
// "ViewScale". An equal value raises nothing, which also ends loops between two-way bindings.
#define VRX_ANNOUNCE(Type, Name, Access)    \
    Type Name() const override {            \
        return _receiver.Name();            \
    }                                       \
    void Set##Name(Type value) override {   \
        if (!(value == _receiver.Name())) { \
            _receiver.Set##Name(value);     \
            Notify(#Name);                  \
        }                                   \
    }
// Getter alone: these entries are read-only, so new values have to be put into _receiver from
// inside the class.
#define VRX_MEASURED(Type, Name, Access) \
    Type Name() const override {         \
        return _receiver.Name();         \
    }
// The parent owns the value, so a write through the receiver is swallowed. Opened is RW and gets
// an empty SetOpened(bool), so setting it here does not open the device; DeviceMaxSampleRate is RO
// and gets just the getter.
#define VRX_PARENT(Type, Name, Access) \
    Type Name() const override;        \
    VRX_SETTER_NOOP_##Access(Type, Name)
// Declares the same members as VRX_PARENT. Source names the model value behind the property and is
// not needed for a declaration, so it is dropped here. Two properties may share one:
// DeviceSampleRate and VirtualSampleRate both list DeviceSampleRate.
#define VRX_PARENT_MODEL(Type, Name, Access, Source) VRX_PARENT(Type, Name, Access)
// Here the setter is a real function and not an empty one, which is the difference from
// VRX_PARENT. Access is not looked at, so an entry of this kind must be RW; for an RO one the
// setter would have nothing to override.
#define VRX_VIA_PARENT(Type, Name, Access) \
    Type Name() const override;            \
    void Set##Name(Type value) override;
// Overrides the setter alone. The getter is inherited from the stored surface and returns the
// Name##_ field, which starts value-initialised: false, zero or empty.
// SetTouchControlsEnabled(true) therefore leaves TouchControlsEnabled() as it was, and only code
// inside the class can change it, by writing TouchControlsEnabled_ directly.
#define VRX_FIXED(Type, Name, Access) VRX_SETTER_NOOP_##Access(Type, Name)
    // The macros are matched to the table's parameters by position, so their order must follow
    // FORWARD, ANNOUNCE, MEASURED, PARENT, PARENT_MODEL, VIA_PARENT, FIXED. To give a property
    // other behaviour, move its row to another kind; a row for a property that also has
    // hand-written members in this class would define it twice. A property with neither keeps the
    // silent store of the base class.
    VRX_OWN_PROPERTIES(VRX_FORWARD, VRX_ANNOUNCE, VRX_MEASURED, VRX_PARENT, VRX_PARENT_MODEL, VRX_VIA_PARENT,
                       VRX_FIXED)
#undef VRX_FIXED
#undef VRX_VIA_PARENT
#undef VRX_PARENT_MODEL
#undef VRX_PARENT
#undef VRX_MEASURED
#undef VRX_ANNOUNCE
#undef VRX_FORWARD

    // Display geometry: stored, sent while running, announced.
    double MainDisplayWidth() const override {
        return _mainDisplayWidth;
    }
    void SetMainDisplayWidth(double width) override;
    double AuxDisplayWidth() const override {
        return _auxDisplayWidth;
    }
    void SetAuxDisplayWidth(double width) override;
    double AudioDisplayWidth() const override {
        return _audioDisplayWidth;
    }
    void SetAudioDisplayWidth(double width) override;
    double MpxDisplayWidth() const override {
        return _mpxDisplayWidth;
    }
    void SetMpxDisplayWidth(double width) override;
    int64_t ViewOffset() const override {
        // The view offset and zoom are read from the model, unlike the display widths and the
        // palette keys, which are plain fields of this class.
        return _receiver.ViewOffset();
    }
    void SetViewOffset(int64_t value) override;
    uint32_t ViewZoom() const override {
        return _receiver.ViewZoom();
    }
    void SetViewZoom(uint32_t value) override;
    settings_json::Text WaterfallPaletteKey() const override {
        return _waterfallPaletteKey;
    }
    void SetWaterfallPaletteKey(settings_json::Text value) override;
    settings_json::Text SpectrumGradientKey() const override {
        return _spectrumGradientKey;
    }
    void SetSpectrumGradientKey(settings_json::Text value) override;
    uint32_t IfGr() const override {
        return _receiver.IfGr();
    }
    // Writes the model with no comparison, notice or engine call, so listeners are not told of a
    // new value by this setter.
    void SetIfGr(uint32_t value) override {
        _receiver.SetIfGr(value);
    }
    bool IsActiveAudioDisplaySource() const override;
    void SetIsActiveAudioDisplaySource(bool value) override;

private:
    // Common exit for change notices: the announcing property setters and, through SettingsNotify,
    // ReceiverSettings both end here. Listeners thus see one sender and one event wherever the
    // change came from.
    void Notify(const char* propertyName) {
        propertyChanged_.Raise(this, propertyName);
    }
    // Whatever is posted can run after the engine callback has returned, so the callable must own
    // the data it uses and not capture spans or references to the callback's arguments.
    template <typename Call>
    void Post(Call&& call);
    // Engine callbacks hand their results to this object's thread here (see QtCallQueue).
    veltrix::native::QtCallQueue* posted_ = nullptr;
    bool IsSelectedSource() const;
    uint64_t ParentDeviceHandle() const;
    void InstallCallbacks();
    void SendDisplayWidths();
    void RadioDeviceController_PropertyChanged(const std::string& name);
    void DisplayRouter_SelectedSourceChanged();
    void AdjustTunedFrequency();
    void FollowParent(bool follow);
    void ListenToRouter(bool listen);

    // From here to SettingsSelectionFilterOffset are the answers ReceiverSettings asks for through
    // ReceiverSettingsHost. That base is inherited privately, so outside code cannot reach them by
    // converting the controller to its host type. Handles and state are given by calls, so each
    // call returns the value current at that moment.
    uint64_t SettingsDeviceHandle() const override {
        return ParentDeviceHandle();
    }
    uint64_t SettingsReceiverHandle() const override {
        return _receiverHandle;
    }
    // The same flag that ReceiverStarted() reports, so the settings code and outside callers
    // cannot disagree on whether the receiver runs.
    bool SettingsStarted() const override {
        return _started;
    }
    void SettingsNotify(const char* propertyName) override {
        Notify(propertyName);
    }
    void SettingsCursorType(FilterCursorType cursor) override;
    // Writes the stored surface's field directly, so the SelectionFilterOffset getter returns the
    // new value but no notice is raised from here.
    void SettingsSelectionFilterOffset(int32_t offset) override {
        SelectionFilterOffset_ = offset;
    }

    PropertyChangedEvent propertyChanged_;
    MainFftAvailable onMainFftAvailable_;
    AuxFftAvailable onAuxFftAvailable_;
    AudioFftAvailable onAudioFftAvailable_;
    SamOffsetAvailableDelegate onSamOffsetAvailable_;
    ApplicationStateRestored onApplicationStateRestored_;
    RequestIqFileDialogDelegate onRequestIqFileDialog_;
    RequestNewVrxDelegate onRequestNewVrx_;
    RequestDisableBandFramingDelegate onRequestDisableBandFraming_;
    RequestBandFramingDelegate onRequestBandFraming_;
    OpenFailureDelegate onOpenFailure_;
    AuthenticationRequiredDelegate onAuthenticationRequired_;
    DeviceDisconnectedDelegate onDeviceDisconnected_;

    // A reference cannot be reseated, so a receiver stays with one parent for life. ParentDevice()
    // can hand out a non-const device from a const method because constness does not pass through
    // a reference member.
    RadioDeviceController& _radioDeviceController;
    IDisplayRouterController* _displayRouter;
    Backend& _backend;
    // Both this and the handle are read by ReceiverSettings through the host members above, so
    // changing either alters what it sees at its next call.
    bool _started = false;
    uint64_t _receiverHandle = 0;
    VirtualReceiverModel _receiver;
    std::vector<Backend::Callback> callbacks_;
    // The four widths start at 0, which stands until a display reports its size through the
    // matching setter.
    double _mainDisplayWidth = 0;
    double _auxDisplayWidth = 0;
    double _audioDisplayWidth = 0;
    double _mpxDisplayWidth = 0;
    // Both are unsigned, so a downward step wraps when subtracted: 100000000 minus 101000000 gives
    // 18446744073708551616, not -1000000. Convert the difference to int64_t before comparing it or
    // testing its sign.
    uint64_t _currentCenterFrequency = 0;
    uint64_t _lastCenterFrequency = 0;
    settings_json::Text _waterfallPaletteKey;
    settings_json::Text _spectrumGradientKey;
    ModuleController* _moduleController;
    // Must stay above _settings, whose initialiser reads this pointer.
    IAudioAgcProfilesController* _audioAgcProfilesController;
    // Members are initialised in declaration order, whatever order a constructor lists them in.
    // _backend, _receiver and _audioAgcProfilesController therefore have to be declared before
    // this one; moved below it, they would be used before they hold a value. ActiveNotches_
    // belongs to a base class and so already exists. Destruction runs in reverse, so _settings
    // goes before the model it works on.
    ReceiverSettings<VirtualReceiverModel> _settings{_backend, _receiver, *this, _audioAgcProfilesController,
                                                     ActiveNotches_};
    // The three tokens identify this object's subscriptions on longer-lived objects. Such a
    // subscription has to be removed before the controller goes away, or the event would call into
    // a destroyed object.
    IAudioAgcProfilesController::AudioAgcProfileChangedDelegate::Token profileToken_ = 0;
    IDisplayRouterController::SelectedSourceChangedDelegate::Token routerToken_ = 0;
    PropertyChangedEvent::Token parentToken_ = 0;
};
