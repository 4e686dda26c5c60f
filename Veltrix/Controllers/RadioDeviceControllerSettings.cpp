// Every setting of the path reaches the engine through one Update operation: sent while the
// path runs, stored in the model and announced in every case. The device start replays them all.

#include <algorithm>

#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"

// Generates one complete operation. A value that fails Accepts changes nothing at all; otherwise
// it is sent while running, then stored, then announced, so a listener that reads the property
// back gets the new value. Accepts and Send are written by the user of the macro and refer to the
// parameter as value. There is no comparison with the stored value, which the replay at device
// start depends on. UpdateIfGr(40) on a running path calls SetDeviceIfGainReduction(_deviceHandle,
// 40), then _device.SetIfGr(40), then Notify("IfGr").
#define RDC_UPDATE_WHEN(Operation, Type, Property, Accepts, Send) \
    void RadioDeviceController::Operation(Type value) {           \
        if (!(Accepts)) {                                         \
            return;                                               \
        }                                                         \
        if (Started_) {                                           \
            Send;                                                 \
        }                                                         \
        _device.Set##Property(value);                             \
        Notify(#Property);                                        \
    }
// For settings of the whole device, which need only the device handle. Accepts is true, so no
// range is checked here; keeping LNA state, set point and antenna within the device's limits is
// the work of the Clamp methods.
#define RDC_DEVICE_UPDATE(Operation, Type, Property, Call) \
    RDC_UPDATE_WHEN(Operation, Type, Property, true, _backend.Call(_deviceHandle, value))
#define RDC_RECEIVER_UPDATE_AS(Operation, Type, Property, Call, Argument) \
    RDC_UPDATE_WHEN(Operation, Type, Property, true, _backend.Call(_deviceHandle, _receiverHandle, Argument))
#define RDC_RECEIVER_UPDATE(Operation, Type, Property, Call) \
    RDC_RECEIVER_UPDATE_AS(Operation, Type, Property, Call, value)
#define RDC_LEVEL_UPDATE(Operation, Property, Call, Lowest, Highest)                       \
    RDC_UPDATE_WHEN(Operation, int32_t, Property, value >= (Lowest) && value <= (Highest), \
                    _backend.Call(_deviceHandle, _receiverHandle, value))

// Each line defines a whole method, hence no semicolon. Property must match both the model's
// setter and the announced name, while the engine's method may be called differently, as with
// BiasTEnabled and SetDeviceBiasTEnable.
RDC_DEVICE_UPDATE(UpdateDevicePpmCorrection, double, DevicePpmCorrection, SetDevicePpmCorrection)
RDC_DEVICE_UPDATE(UpdateAntennaInput, uint32_t, SelectedAntenna, SetDeviceAntennaInput)
RDC_DEVICE_UPDATE(UpdateIfGr, uint32_t, IfGr, SetDeviceIfGainReduction)
RDC_DEVICE_UPDATE(UpdateIfAgcAttack, uint32_t, IfAgcAttack, SetDeviceIfAgcAttack)
RDC_DEVICE_UPDATE(UpdateIfAgcDecay, uint32_t, IfAgcDecay, SetDeviceIfAgcDecay)
RDC_DEVICE_UPDATE(UpdateIfAgcDecayDelay, uint32_t, IfAgcDecayDelay, SetDeviceIfAgcDecayDelay)
RDC_DEVICE_UPDATE(UpdateIfAgcDecayThreshold, uint32_t, IfAgcDecayThreshold, SetDeviceIfAgcDecayThreshold)
RDC_DEVICE_UPDATE(UpdateLnaState, uint32_t, LnaState, SetDeviceLnaState)
RDC_DEVICE_UPDATE(UpdateSetPoint, int32_t, SetPoint, SetDeviceSetPoint)
RDC_DEVICE_UPDATE(UpdateBiasT, bool, BiasTEnabled, SetDeviceBiasTEnable)
void RadioDeviceController::UpdateRepeat(bool value) {
    // The one step the macro does not have. It is set on every call, so the replay in
    // ApplyDeviceSettings sets it as well.
    repeatChosen_ = true;
    if (Started_) {
        _backend.SetDeviceRepeatEnable(_deviceHandle, value);
    }
    _device.SetRepeatEnabled(value);
    Notify("RepeatEnabled");
}
RDC_DEVICE_UPDATE(UpdateRfNotch, bool, RfNotchEnabled, SetDeviceRfNotch)
RDC_DEVICE_UPDATE(UpdateDabNotch, bool, DabNotchEnabled, SetDeviceDabNotch)
RDC_DEVICE_UPDATE(UpdateRefClkOutput, bool, RefClkOutputEnabled, SetDeviceRefClkOutput)
RDC_DEVICE_UPDATE(UpdateWidebandNoiseBlankerEnable, bool, WidebandNoiseBlankerEnable,
                  SetWidebandNoiseBlankerEnable)
RDC_DEVICE_UPDATE(UpdateWidebandNoiseBlankerThreshold, uint32_t, WidebandNoiseBlankerThreshold,
                  SetWidebandNoiseBlankerThreshold)
RDC_DEVICE_UPDATE(UpdateDisplayFftSize, uint32_t, DisplayFftSize, SetMainDisplayFftSize)
RDC_DEVICE_UPDATE(UpdateDisplayFftRate, uint32_t, DisplayFftRate, SetMainDisplayFftRate)
RDC_UPDATE_WHEN(UpdateDisplayFftWindow, ::FftWindowType, DisplayFftWindow, true,
                _backend.SetMainDisplayFftWindow(_deviceHandle, static_cast<Backend::FftWindowType>(value)))
RDC_DEVICE_UPDATE(UpdateDiversityAmplitude, float, DiversityAmplitude, SetDeviceDiversityAmplitude)
RDC_DEVICE_UPDATE(UpdateDiversityPhase, float, DiversityPhase, SetDeviceDiversityPhase)

// The receiver-level settings are shared with the virtual receivers.
#define RDC_SHARED_UPDATE(Operation, Type)              \
    void RadioDeviceController::Operation(Type value) { \
        _receiverSettings.Operation(value);             \
    }
RDC_SHARED_UPDATE(UpdateDisplayTopLevel, int32_t)
RDC_SHARED_UPDATE(UpdateDisplayBottomLevel, int32_t)
RDC_SHARED_UPDATE(UpdateAuxDisplayTopLevel, int32_t)
RDC_SHARED_UPDATE(UpdateAuxDisplayBottomLevel, int32_t)
RDC_SHARED_UPDATE(UpdateDisplaySpectrumAveraging, uint32_t)
RDC_SHARED_UPDATE(UpdateDisplayWaterfallAveraging, uint32_t)
RDC_SHARED_UPDATE(UpdateAuxDisplayFftSize, uint32_t)
RDC_SHARED_UPDATE(UpdateAuxDisplayFftRate, uint32_t)
RDC_SHARED_UPDATE(UpdateAuxDisplayFftWindow, ::FftWindowType)
RDC_SHARED_UPDATE(UpdateAuxDisplayPrefilterEnable, bool)
RDC_SHARED_UPDATE(UpdateAuxDisplayViewZoom, uint32_t)
RDC_SHARED_UPDATE(UpdatePowerMeasurementMode, ::PowerMeasurementMode)
RDC_SHARED_UPDATE(UpdateAgcAttack, float)
RDC_SHARED_UPDATE(UpdateAgcRelease, float)
RDC_SHARED_UPDATE(UpdateAgcHold, float)
RDC_SHARED_UPDATE(UpdateAgcMaxGain, float)
RDC_SHARED_UPDATE(UpdateAgcRefLevel, float)
RDC_SHARED_UPDATE(UpdateAgcEnabled, bool)
RDC_SHARED_UPDATE(UpdateAudioFiltersEnabled, bool)
RDC_SHARED_UPDATE(UpdateAudioLimitersEnabled, bool)
RDC_SHARED_UPDATE(UpdateRdsDecoderEnable, bool)
RDC_SHARED_UPDATE(UpdateWfmStereoEnable, bool)
RDC_SHARED_UPDATE(UpdateWfmLowCutFrequency, uint32_t)
RDC_SHARED_UPDATE(UpdateWfmHighCutFrequency, uint32_t)
RDC_SHARED_UPDATE(UpdateWfmDeemphasisMode, WfmDeemphasisTimeConstant)
RDC_SHARED_UPDATE(UpdateAmLowCutFrequency, uint32_t)
RDC_SHARED_UPDATE(UpdateNfmLowCutFrequency, uint32_t)
RDC_SHARED_UPDATE(UpdateSsbLowCutFrequency, uint32_t)
RDC_SHARED_UPDATE(UpdateAudioRoutingMode, AudioRoutingMode)
RDC_SHARED_UPDATE(UpdateAudioOutputDevice, uint32_t)
RDC_SHARED_UPDATE(UpdateSquelchEnabled, bool)
RDC_SHARED_UPDATE(UpdateSquelchThreshold, float)
RDC_SHARED_UPDATE(UpdateNarrowbandNoiseBlankerEnable, bool)
RDC_SHARED_UPDATE(UpdateNarrowbandNoiseBlankerThreshold, uint32_t)
RDC_SHARED_UPDATE(UpdateNoiseReductionEnable, bool)
RDC_SHARED_UPDATE(UpdateCwShiftFrequencyOffset, int32_t)
RDC_SHARED_UPDATE(UpdateDemodulator, ::Demodulator)
RDC_SHARED_UPDATE(UpdateAudioAgcProfile, AudioAgcProfileType)
#undef RDC_SHARED_UPDATE

#undef RDC_RECEIVER_UPDATE
#undef RDC_RECEIVER_UPDATE_AS
#undef RDC_DEVICE_UPDATE
#undef RDC_UPDATE_WHEN

void RadioDeviceController::UpdateDeviceAgcEnable(bool value) {
    // The centre frequency is sent again from the model, after the AGC switch. During the replay
    // UpdateCenterFrequency has run before this, so the stored value is the one already applied.
    if (Started_) {
        _backend.SetDeviceAgcEnable(_deviceHandle, value);
        // The front end re-tunes its gain plan with the centre frequency.
        _backend.SetDeviceCenterFrequency(_deviceHandle, _device.DeviceCenterFrequency());
    }
    _device.SetDeviceAgcEnable(value);
    Notify("DeviceAgcEnable");
}

// Volume and mute reach an opened receiver also while it is stopped.
void RadioDeviceController::UpdateAudioVolumePercent(uint32_t value) {
    if (Opened_) {
        _backend.SetReceiverAudioVolume(_deviceHandle, _receiverHandle, value);
    }
    _device.SetAudioVolumePercent(value);
    Notify("AudioVolumePercent");
}

// Like the volume, the mute goes by Opened_ and not Started_, so a receiver that is open but
// stopped already has it when it starts.
void RadioDeviceController::UpdateAudioMute(bool value) {
    if (Opened_) {
        _backend.SetReceiverAudioMute(_deviceHandle, _receiverHandle, value);
    }
    _device.SetAudioMuteEnabled(value);
    Notify("AudioMuteEnabled");
}

// There is no stored value behind this, so a call on a stopped path is dropped and not made up for
// at the next start.
void RadioDeviceController::ResetRdsDecoder() {
    if (Started_) {
        _backend.ResetReceiverRdsDecoder(_deviceHandle, _receiverHandle);
    }
}

// Without exclusive control the request ends here: nothing is sent, stored or announced.
void RadioDeviceController::SetHdrEnable(bool enable) {
    if (HaveExclusiveControl_) {
        UpdateHdrEnable(enable);
    }
}

// The position is not kept in the model, so seeking has an effect only while the path runs.
void RadioDeviceController::SetSeek(uint32_t seconds) {
    if (Started_) {
        _backend.SetDeviceSeek(_deviceHandle, seconds);
    }
}

// On a running path the order is: drop the display prescale, set the engine's rate, refresh the
// limits that depend on it, reset the view, store and announce, then tune again. On a stopped path
// the rate is only stored and announced. Until the store near the end, the model still holds the
// old rate.
void RadioDeviceController::UpdateSampleRate(double rate) {
    if (Started_) {
        // Brings the virtual rate and centre back to those of the full device while the old rate
        // still applies. Going from 2,000,000 to 8,000,000 with a prescaled virtual rate of
        // 500,000, the virtual rate first becomes 2,000,000 here and then 8,000,000 when the new
        // rate is stored.
        if (_displayPrescaleEnabled) {
            _displayPrescaleEnabled = false;
            _backend.SetReceiverMainDisplayPrescaleDisable(_deviceHandle, _receiverHandle);
            SetVirtualSampleRate(_device.DeviceSampleRate());
            SetVirtualCenterFrequency(_device.DeviceCenterFrequency());
        }
        _backend.SetDeviceSampleRate(_deviceHandle, rate);
        // Asked only after the engine has the new rate, because the answer belongs to the rate in
        // force.
        SetDemodSampleRate(_backend.GetReceiverMaxDemodBandwidth(_deviceHandle, _receiverHandle));
        // Gets the rate as an argument since the model does not hold it yet.
        ClampSetPoint(rate);
    }
    // A rate chosen while stopped (the pane asks for its rate when it binds) leaves the stored
    // view to the next start.
    if (Started_ && _device.ViewOffset() != 0) {
        // The offset is cleared before the zoom because the zoom call below sends the stored
        // offset along with it; in this order the engine receives 0 for both.
        _device.SetViewOffset(0);
        if (Started_) {
            _backend.SetReceiverMainDisplayOffset(_deviceHandle, _receiverHandle, 0);
        }
        Notify("ViewOffset");
    }
    if (Started_ && _device.ViewZoom() != 0) {
        _device.SetViewZoom(0);
        if (Started_) {
            _backend.SetReceiverMainDisplayCenterOffset(_deviceHandle, _receiverHandle, _device.ViewOffset(),
                                                        0);
        }
        Notify("ViewZoom");
    }
    if (Started_ && _device.ViewScale() != 1.0f) {
        _device.SetViewScale(1.0f);
        Notify("ViewScale");
    }
    // Device rate and virtual rate become equal, so the display spans the whole device bandwidth
    // again.
    _device.SetDeviceSampleRate(rate);
    _device.SetVirtualSampleRate(rate);
    Notify("DeviceSampleRate");
    Notify("VirtualSampleRate");
    Notify("DemodSampleRate");
    if (Started_) {
        // Runs last, so the tuned frequency is applied again with the new rate and the reset view
        // already in the model.
        SetTunedFrequency(_device.DeviceTunedFrequency());
    }
}

// On a stopped path neither the model nor the engine changes, but the name is still announced, so
// a listener reads the unchanged value back.
void RadioDeviceController::UpdateHdrEnable(bool enable) {
    if (Started_) {
        _device.SetHdrModeActive(enable);
        _backend.SetDeviceHdrEnable(_deviceHandle, enable);
        // Read from the engine after the switch and not from the model, so both limits below are
        // asked for the frequency the device reports now.
        const uint64_t centre = _backend.GetDeviceCenterFrequency(_deviceHandle);
        if (Started_) {
            ClampAntenna(centre);
            ClampLnaState(centre);
        }
    }
    Notify("HdrModeActive");
}

void RadioDeviceController::UpdateDiversityEnabled(bool enable) {
    _device.SetDiversityEnabled(enable);
    if (Started_) {
        if (enable) {
            // Done while the device still runs, so the whole rate change takes place, including
            // view, set point and virtual rate. The rate then stays put for users of the surface,
            // as CanSetSampleRate turns false below.
            UpdateSampleRate(2000000.0);
        }
        // The engine's diversity switch is changed between a stop and a start, never on a
        // streaming device.
        _backend.StopDevice(_deviceHandle);
        _backend.SetDeviceDiversityEnable(_deviceHandle, enable);
        // A device that does not come back is not streaming, whatever the pane showed before.
        if (!_backend.StartDevice(_deviceHandle)) {
            // After this the antenna, amplitude and phase operations below find Started_ false, so
            // they store and announce their values without sending them.
            SetStarted(false);
        }
        SetTunedFrequency(_device.DeviceTunedFrequency());
        // After the restart only the settings that fit the new mode are sent again: the chosen
        // antenna without diversity, amplitude and phase with it.
        if (!enable) {
            UpdateAntennaInput(_device.SelectedAntenna());
        } else {
            UpdateDiversityAmplitude(_device.DiversityAmplitude());
            UpdateDiversityPhase(_device.DiversityPhase());
        }
        // Both flags change only on a running path. On a stopped one they keep their values,
        // although all three names are announced either way.
        CanSetSampleRate_ = !enable;
        CanSetAntennaInput_ = !enable;
    }
    Notify("DiversityEnabled");
    Notify("CanSetSampleRate");
    Notify("CanSetAntennaInput");
}

// The limit is the highest valid index, not a count. If it drops from 2 to 1, a selected antenna 2
// falls back to 0, while antenna 1 is kept and sent again. An unchanged limit returns at once and
// sends nothing.
void RadioDeviceController::ClampAntenna(uint64_t centerFrequency) {
    const uint32_t highest = _backend.GetDeviceAntennaMax(_deviceHandle, centerFrequency);
    if (highest == AntennaMax_) {
        return;
    }
    // Has to be stored before the list is rebuilt, because BuildAvailableAntennasList cuts the
    // names off at AntennaMax_. The selection is announced after the list, when the new names can
    // already be read.
    AntennaMax_ = highest;
    Notify("AntennaMax");
    BuildAvailableAntennasList();
    Notify("AvailableAntennas");
    if (_device.SelectedAntenna() <= highest) {
        UpdateAntennaInput(_device.SelectedAntenna());
    } else {
        if (Started_) {
            _backend.SetDeviceAntennaInput(_deviceHandle, 0);
        }
        _device.SetSelectedAntenna(0);
        Notify("SelectedAntenna");
    }
}

// Only ever lowers the state. With state 9 and a limit falling from 9 to 6, the state becomes 6;
// if the limit later rises to 9, the state stays at 6.
void RadioDeviceController::ClampLnaState(uint64_t centerFrequency) {
    const uint32_t highest = _backend.GetDeviceLnaStateMax(_deviceHandle, centerFrequency);
    if (highest == LnaStateMax_) {
        return;
    }
    LnaStateMax_ = highest;
    Notify("LnaStateMax");
    if (highest < _device.LnaState()) {
        UpdateLnaState(highest);
    }
}

// The lower bound depends on the sample rate, the upper one does not. A set point of -70 is raised
// to -60 when the minimum moves from -72 to -60. A bound that has not moved leaves the set point
// alone.
void RadioDeviceController::ClampSetPoint(double sampleRate) {
    const int32_t lowest = _backend.GetDeviceSetPointMin(_deviceHandle, sampleRate);
    if (lowest != SetPointMin_) {
        SetPointMin_ = lowest;
        Notify("SetPointMin");
        // The new bound is announced before the value is corrected, so a listener knows the range
        // when the new set point arrives.
        if (_device.SetPoint() < lowest) {
            UpdateSetPoint(lowest);
        }
    }
    const int32_t highest = _backend.GetDeviceSetPointMax(_deviceHandle);
    if (highest != SetPointMax_) {
        SetPointMax_ = highest;
        Notify("SetPointMax");
        if (highest < _device.SetPoint()) {
            UpdateSetPoint(highest);
        }
    }
}

void RadioDeviceController::BuildAvailableAntennasList() {
    AvailableAntennas_.clear();
    for (auto& name : _backend.GetDeviceAntennaList(_deviceHandle)) {
        // The test comes before the insertion, so the list holds at most AntennaMax_ + 1 names.
        // With AntennaMax_ at 2, names are added at sizes 0, 1 and 2 and the loop ends at 3,
        // leaving indexes 0 to 2.
        if (AvailableAntennas_.size() > AntennaMax_) {
            break;
        }
        AvailableAntennas_.push_back(std::move(name));
    }
}

// Hands each stored value back to its own operation. The property setters would not do here, since
// they compare with the model first and would find every value unchanged. The sample rate leads
// because it refreshes the set point limits before UpdateSetPoint runs.
void RadioDeviceController::ApplyDeviceSettings() {
    UpdateSampleRate(_device.DeviceSampleRate());
    UpdateDevicePpmCorrection(_device.DevicePpmCorrection());
    UpdateCenterFrequency(_device.DeviceCenterFrequency());
    UpdateAntennaInput(_device.SelectedAntenna());
    UpdateDeviceAgcEnable(_device.DeviceAgcEnable());
    UpdateRfNotch(_device.RfNotchEnabled());
    UpdateDabNotch(_device.DabNotchEnabled());
    UpdateBiasT(_device.BiasTEnabled());
    UpdateRepeat(_device.RepeatEnabled());
    UpdateLnaState(_device.LnaState());
    UpdateIfGr(_device.IfGr());
    UpdateRefClkOutput(_device.RefClkOutputEnabled());
    UpdateSetPoint(_device.SetPoint());
    UpdateIfAgcAttack(_device.IfAgcAttack());
    UpdateIfAgcDecay(_device.IfAgcDecay());
    UpdateIfAgcDecayDelay(_device.IfAgcDecayDelay());
    UpdateIfAgcDecayThreshold(_device.IfAgcDecayThreshold());
    // The threshold goes first, so the blanker is switched on with the stored threshold already in
    // place.
    UpdateWidebandNoiseBlankerThreshold(_device.WidebandNoiseBlankerThreshold());
    UpdateWidebandNoiseBlankerEnable(_device.WidebandNoiseBlankerEnable());
}

void RadioDeviceController::ApplyReceiverSettings() {
    // The tuning step and the filter bandwidth are read before UpdateDemodulator and put back
    // after it, so the stored choices win whatever the change of demodulator does to them. Reading
    // them later would lose that.
    const double tuningStep = _device.TuningStep();
    const uint32_t filterBandwidth = _device.FilterBandwidth();
    UpdateNarrowbandNoiseBlankerEnable(_device.NarrowbandNoiseBlankerEnable());
    UpdateNarrowbandNoiseBlankerThreshold(_device.NarrowbandNoiseBlankerThreshold());
    UpdateDemodulator(_device.Demodulator());
    UpdateFilterBandwidth(filterBandwidth);
    // Unlike the bandwidth, the two edges are read from the model only now, after the demodulator
    // and the bandwidth have been applied.
    UpdateSelectionFilterLower(_device.SelectionFilterLower());
    UpdateSelectionFilterUpper(_device.SelectionFilterUpper());
    Notify("CustomFilterBandwidths");
    UpdatePowerMeasurementMode(_device.PowerMeasurementMode());
    // Written straight into the model because no engine call belongs to it here; the names are
    // announced afterwards whether or not the value changed.
    _device.SetTuningStep(tuningStep);
    Notify("TuningStepEnabled");
    Notify("TuningStep");
    Notify("TuningStepSnapEnabled");
}

void RadioDeviceController::ApplyDisplaySettings() {
    UpdateDisplayFftSize(_device.DisplayFftSize());
    UpdateDisplayFftRate(_device.DisplayFftRate());
    UpdateDisplayFftWindow(_device.DisplayFftWindow());
    UpdateDisplayTopLevel(_device.DisplayTopLevel());
    UpdateDisplayBottomLevel(_device.DisplayBottomLevel());
    // The table lists the averaging properties as Notify, so their setters only store and
    // announce; the replay therefore calls these operations by name.
    UpdateDisplaySpectrumAveraging(_device.DisplaySpectrumAveraging());
    UpdateDisplayWaterfallAveraging(_device.DisplayWaterfallAveraging());
    UpdateAuxDisplayTopLevel(_device.AuxDisplayTopLevel());
    UpdateAuxDisplayBottomLevel(_device.AuxDisplayBottomLevel());
    UpdateAuxDisplayFftSize(_device.AuxDisplayFftSize());
    UpdateAuxDisplayFftRate(_device.AuxDisplayFftRate());
    UpdateAuxDisplayFftWindow(_device.AuxDisplayFftWindow());
    UpdateAuxDisplayPrefilterEnable(_device.AuxDisplayPrefilterEnable());
    UpdateAuxDisplayViewZoom(_device.AuxDisplayViewZoom());
    // These three have no operation to replay, so announcing them is enough to make a view read
    // the stored values.
    Notify("DisplaySpectrumViewHeight");
    Notify("WaterfallPaletteKey");
    Notify("SpectrumGradientKey");
}

void RadioDeviceController::ApplyAudioSettings() {
    UpdateNoiseReductionEnable(_device.NoiseReductionEnable());
    UpdateWfmStereoEnable(_device.WfmStereoEnable());
    UpdateRdsDecoderEnable(_device.RdsDecoderEnable());
    // The RDS standard is a choice of the module and not of the path's model, so it has no Update
    // operation and no announcement. Without a module controller false is sent.
    if (Started_) {
        const bool rbds = _moduleController && _moduleController->RdsStandardIsRbds();
        _backend.SetReceiverIsRdsbStandard(_deviceHandle, _receiverHandle, rbds);
    }
    UpdateWfmLowCutFrequency(_device.WfmLowCutFrequency());
    UpdateWfmHighCutFrequency(_device.WfmHighCutFrequency());
    UpdateWfmDeemphasisMode(_device.WfmDeemphasisMode());
    UpdateAmLowCutFrequency(_device.AmLowCutFrequency());
    UpdateSsbLowCutFrequency(_device.SsbLowCutFrequency());
    UpdateNfmLowCutFrequency(_device.NfmLowCutFrequency());
    UpdateCwShiftFrequencyOffset(_device.CwShiftFrequencyOffset());
    UpdateAudioOutputDevice(_device.AudioDeviceIndex());
    UpdateAudioVolumePercent(_device.AudioVolumePercent());
    UpdateAudioMute(_device.AudioMuteEnabled());
    UpdateAudioRoutingMode(_device.SelectedAudioRoutingMode());
    UpdateAudioFiltersEnabled(_device.AudioFilterEnabled());
    UpdateAudioLimitersEnabled(_device.AudioLimitersEnabled());
    UpdateAgcEnabled(_device.AgcEnabled());
    UpdateAgcRefLevel(_device.AgcRefLevel());
    UpdateAudioAgcProfile(_device.AudioAgcProfile());
    // The threshold is applied before the switch, so the squelch does not open or close on an
    // older level.
    UpdateSquelchThreshold(_device.SquelchThreshold());
    UpdateSquelchEnabled(_device.SquelchEnabled());
}

// Announces without storing or sending, for views that have to read the values again. The names
// are plain text and must match the property table; a misspelt one still compiles.
void RadioDeviceController::AnnounceAudioSettings() {
    for (const char* name :
         {"WfmStereoEnable", "WfmLowCutFrequency", "WfmHighCutFrequency", "WfmDeemphasisMode",
          "AmLowCutFrequency", "SsbLowCutFrequency", "AudioDeviceIndex", "AudioVolumePercent",
          "AudioMuteEnabled", "SelectedAudioRoutingMode", "AudioFilterEnabled", "AudioLimitersEnabled",
          "AgcEnabled", "AgcRefLevel", "SquelchThreshold", "SquelchEnabled"}) {
        Notify(name);
    }
}

// Names only part of the auxiliary display's settings; its window, FFT size and top level are
// announced by AnnounceDisplayOptions.
void RadioDeviceController::AnnounceAuxDisplaySettings() {
    for (const char* name : {"AuxDisplayFftRate", "AuxDisplayBottomLevel", "AuxDisplayWaterfallAveraging",
                             "AuxDisplaySpectrumAveraging", "AuxDisplayWaterfallGain"}) {
        Notify(name);
    }
}

void RadioDeviceController::AnnounceDisplayOptions() {
    for (const char* name :
         {"DisplayFftSize", "DisplayFftRate", "DisplayFftWindow", "DisplayTopLevel", "DisplayBottomLevel",
          "DisplaySpectrumAveraging", "DisplayWaterfallAveraging", "AuxDisplayTopLevel",
          "AuxDisplayBottomLevel", "AuxDisplayFftSize", "AuxDisplayFftRate", "AuxDisplayFftWindow"}) {
        Notify(name);
    }
}

// Covers appearance and the open panes, values that live in the model and have no operation in the
// property table.
void RadioDeviceController::AnnounceOptions() {
    for (const char* name :
         {"MeasurementDisplayIndex", "DigitsSwapped", "StatsEnabled", "WaterfallPaletteKey",
          "SpectrumGradientKey", "DisplaySpectrumViewHeight", "SidebarIsVisible", "FrequencyExpanderOpen",
          "ControlExpanderOpen", "AgcExpanderOpen", "AudioExpanderOpen", "BandsExpanderOpen",
          "OptionsExpanderOpen", "DeviceExpanderOpen"}) {
        Notify(name);
    }
}
