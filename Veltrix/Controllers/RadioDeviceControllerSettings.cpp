// Every setting of the path reaches the engine through one Update operation: sent while the
// path runs, stored in the model and announced in every case. The device start replays them all.

#include <algorithm>

#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"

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
#define RDC_DEVICE_UPDATE(Operation, Type, Property, Call) \
    RDC_UPDATE_WHEN(Operation, Type, Property, true, _backend.Call(_deviceHandle, value))
#define RDC_RECEIVER_UPDATE_AS(Operation, Type, Property, Call, Argument) \
    RDC_UPDATE_WHEN(Operation, Type, Property, true, _backend.Call(_deviceHandle, _receiverHandle, Argument))
#define RDC_RECEIVER_UPDATE(Operation, Type, Property, Call) \
    RDC_RECEIVER_UPDATE_AS(Operation, Type, Property, Call, value)
#define RDC_LEVEL_UPDATE(Operation, Property, Call, Lowest, Highest)                       \
    RDC_UPDATE_WHEN(Operation, int32_t, Property, value >= (Lowest) && value <= (Highest), \
                    _backend.Call(_deviceHandle, _receiverHandle, value))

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
RDC_DEVICE_UPDATE(UpdateRepeat, bool, RepeatEnabled, SetDeviceRepeatEnable)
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

RDC_LEVEL_UPDATE(UpdateDisplayTopLevel, DisplayTopLevel, SetReceiverDisplayTopLevel,
                 RadioDeviceModel::DisplayTopLevelMin, RadioDeviceModel::DisplayTopLevelMax)
RDC_LEVEL_UPDATE(UpdateDisplayBottomLevel, DisplayBottomLevel, SetReceiverDisplayBottomLevel,
                 RadioDeviceModel::DisplayBottomLevelMin, RadioDeviceModel::DisplayBottomLevelMax)
RDC_LEVEL_UPDATE(UpdateAuxDisplayTopLevel, AuxDisplayTopLevel, SetReceiverAuxDisplayTopLevel,
                 RadioDeviceModel::AuxDisplayTopLevelMin, RadioDeviceModel::AuxDisplayTopLevelMax)
RDC_LEVEL_UPDATE(UpdateAuxDisplayBottomLevel, AuxDisplayBottomLevel, SetReceiverAuxDisplayBottomLevel,
                 RadioDeviceModel::AuxDisplayBottomLevelMin, RadioDeviceModel::AuxDisplayBottomLevelMax)
// The averaging belongs to the display controls; the engine does not take part.
RDC_UPDATE_WHEN(UpdateDisplaySpectrumAveraging, uint32_t, DisplaySpectrumAveraging, true, (void)0)
RDC_UPDATE_WHEN(UpdateDisplayWaterfallAveraging, uint32_t, DisplayWaterfallAveraging, true, (void)0)

RDC_RECEIVER_UPDATE(UpdateAuxDisplayFftSize, uint32_t, AuxDisplayFftSize, SetReceiverAuxDisplayFftSize)
RDC_RECEIVER_UPDATE(UpdateAuxDisplayFftRate, uint32_t, AuxDisplayFftRate, SetReceiverAuxDisplayFftRate)
RDC_RECEIVER_UPDATE_AS(UpdateAuxDisplayFftWindow, ::FftWindowType, AuxDisplayFftWindow,
                       SetReceiverAuxDisplayFftWindow, static_cast<Backend::FftWindowType>(value))
RDC_RECEIVER_UPDATE(UpdateAuxDisplayPrefilterEnable, bool, AuxDisplayPrefilterEnable,
                    SetReceiverAuxDisplayPrefilterEnable)
RDC_UPDATE_WHEN(UpdateAuxDisplayViewZoom, uint32_t, AuxDisplayViewZoom, true,
                _backend.SetReceiverAuxDisplayCenterOffset(_deviceHandle, _receiverHandle, 0, value))
RDC_RECEIVER_UPDATE_AS(UpdatePowerMeasurementMode, ::PowerMeasurementMode, PowerMeasurementMode,
                       SetReceiverPowerMeasurementMode, static_cast<Backend::PowerMeasurementMode>(value))
RDC_RECEIVER_UPDATE(UpdateAgcAttack, float, AgcAttack, SetReceiverAgcAttack)
RDC_RECEIVER_UPDATE(UpdateAgcRelease, float, AgcRelease, SetReceiverAgcRelease)
RDC_RECEIVER_UPDATE(UpdateAgcHold, float, AgcHold, SetReceiverAgcHold)
RDC_RECEIVER_UPDATE(UpdateAgcMaxGain, float, AgcMaxGain, SetReceiverAgcMaxGain)
RDC_RECEIVER_UPDATE_AS(UpdateAgcRefLevel, float, AgcRefLevel, SetReceiverAgcRefLevel,
                       TruncateSaturating<uint32_t>(value))
RDC_RECEIVER_UPDATE(UpdateAgcEnabled, bool, AgcEnabled, SetReceiverAgcEnable)
RDC_RECEIVER_UPDATE(UpdateAudioFiltersEnabled, bool, AudioFilterEnabled, SetReceiverAudioFilterEnable)
RDC_RECEIVER_UPDATE(UpdateAudioLimitersEnabled, bool, AudioLimitersEnabled, SetReceiverAudioLimitersEnable)
RDC_RECEIVER_UPDATE(UpdateRdsDecoderEnable, bool, RdsDecoderEnable, SetReceiverRdsDecoderEnable)
RDC_RECEIVER_UPDATE(UpdateWfmStereoEnable, bool, WfmStereoEnable, SetReceiverWfmStereoEnable)
RDC_RECEIVER_UPDATE(UpdateWfmLowCutFrequency, uint32_t, WfmLowCutFrequency, SetReceiverAudioWfmLowCut)
RDC_RECEIVER_UPDATE(UpdateWfmHighCutFrequency, uint32_t, WfmHighCutFrequency, SetReceiverAudioWfmHighCut)
RDC_RECEIVER_UPDATE_AS(UpdateWfmDeemphasisMode, WfmDeemphasisTimeConstant, WfmDeemphasisMode,
                       SetReceiverAudioWfmDeemphasisIndex,
                       static_cast<Backend::WfmDeemphasisTimeConstant>(value))
RDC_RECEIVER_UPDATE(UpdateAmLowCutFrequency, uint32_t, AmLowCutFrequency, SetReceiverAudioAmLowCut)
RDC_RECEIVER_UPDATE(UpdateNfmLowCutFrequency, uint32_t, NfmLowCutFrequency, SetReceiverAudioNfmLowCut)
RDC_RECEIVER_UPDATE(UpdateSsbLowCutFrequency, uint32_t, SsbLowCutFrequency, SetReceiverAudioSsbLowCut)
RDC_RECEIVER_UPDATE_AS(UpdateAudioRoutingMode, AudioRoutingMode, SelectedAudioRoutingMode,
                       SetReceiverAudioRouting, static_cast<Backend::AudioRoutingMode>(value))
RDC_RECEIVER_UPDATE_AS(UpdateAudioOutputDevice, uint32_t, AudioDeviceIndex, SetReceiverAudioOutputDevice,
                       static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX)))
RDC_RECEIVER_UPDATE(UpdateSquelchEnabled, bool, SquelchEnabled, SetReceiverSquelchEnable)
RDC_RECEIVER_UPDATE(UpdateSquelchThreshold, float, SquelchThreshold, SetReceiverSquelchThreshold)
RDC_RECEIVER_UPDATE(UpdateNarrowbandNoiseBlankerEnable, bool, NarrowbandNoiseBlankerEnable,
                    SetReceiverNarrowbandNoiseBlankerEnable)
RDC_RECEIVER_UPDATE(UpdateNarrowbandNoiseBlankerThreshold, uint32_t, NarrowbandNoiseBlankerThreshold,
                    SetReceiverNarrowbandNoiseBlankerThreshold)
RDC_RECEIVER_UPDATE(UpdateNoiseReductionEnable, bool, NoiseReductionEnable, SetReceiverNoiseReductionEnable)

#undef RDC_LEVEL_UPDATE
#undef RDC_RECEIVER_UPDATE
#undef RDC_RECEIVER_UPDATE_AS
#undef RDC_DEVICE_UPDATE
#undef RDC_UPDATE_WHEN

void RadioDeviceController::UpdateDeviceAgcEnable(bool value) {
    if (Started_) {
        _backend.SetDeviceAgcEnable(_deviceHandle, value);
        // The front end re-tunes its gain plan with the centre frequency.
        _backend.SetDeviceCenterFrequency(_deviceHandle, _device.DeviceCenterFrequency());
    }
    _device.SetDeviceAgcEnable(value);
    Notify("DeviceAgcEnable");
}

void RadioDeviceController::UpdateCwShiftFrequencyOffset(int32_t value) {
    if (Started_) {
        _backend.SetReceiverCwShiftFrequencyOffset(_deviceHandle, _receiverHandle, value);
    }
    _device.SetCwShiftFrequencyOffset(value);
    Notify("CwShiftFrequencyOffset");
    BandwidthChanged();
}

// Volume and mute reach an opened receiver also while it is stopped.
void RadioDeviceController::UpdateAudioVolumePercent(uint32_t value) {
    if (Opened_) {
        _backend.SetReceiverAudioVolume(_deviceHandle, _receiverHandle, value);
    }
    _device.SetAudioVolumePercent(value);
    Notify("AudioVolumePercent");
}

void RadioDeviceController::UpdateAudioMute(bool value) {
    if (Opened_) {
        _backend.SetReceiverAudioMute(_deviceHandle, _receiverHandle, value);
    }
    _device.SetAudioMuteEnabled(value);
    Notify("AudioMuteEnabled");
}

void RadioDeviceController::ResetRdsDecoder() {
    if (Started_) {
        _backend.ResetReceiverRdsDecoder(_deviceHandle, _receiverHandle);
    }
}

void RadioDeviceController::SetHdrEnable(bool enable) {
    if (HaveExclusiveControl_) {
        UpdateHdrEnable(enable);
    }
}

void RadioDeviceController::SetSeek(uint32_t seconds) {
    if (Started_) {
        _backend.SetDeviceSeek(_deviceHandle, seconds);
    }
}

void RadioDeviceController::UpdateSampleRate(double rate) {
    if (Started_) {
        if (_displayPrescaleEnabled) {
            _displayPrescaleEnabled = false;
            _backend.SetReceiverMainDisplayPrescaleDisable(_deviceHandle, _receiverHandle);
            SetVirtualSampleRate(_device.DeviceSampleRate());
            SetVirtualCenterFrequency(_device.DeviceCenterFrequency());
        }
        _backend.SetDeviceSampleRate(_deviceHandle, rate);
        SetDemodSampleRate(_backend.GetReceiverMaxDemodBandwidth(_deviceHandle, _receiverHandle));
        ClampSetPoint(rate);
    }
    if (_device.ViewOffset() != 0) {
        _device.SetViewOffset(0);
        if (Started_) {
            _backend.SetReceiverMainDisplayOffset(_deviceHandle, _receiverHandle, 0);
        }
        Notify("ViewOffset");
    }
    if (_device.ViewZoom() != 0) {
        _device.SetViewZoom(0);
        if (Started_) {
            _backend.SetReceiverMainDisplayCenterOffset(_deviceHandle, _receiverHandle, _device.ViewOffset(),
                                                        0);
        }
        Notify("ViewZoom");
    }
    if (_device.ViewScale() != 1.0f) {
        _device.SetViewScale(1.0f);
        Notify("ViewScale");
    }
    _device.SetDeviceSampleRate(rate);
    _device.SetVirtualSampleRate(rate);
    Notify("DeviceSampleRate");
    Notify("VirtualSampleRate");
    Notify("DemodSampleRate");
    if (Started_) {
        SetTunedFrequency(_device.DeviceTunedFrequency());
    }
}

void RadioDeviceController::UpdateDemodulator(::Demodulator demodulator) {
    if (Started_) {
        _backend.SetReceiverDemodulator(_deviceHandle, _receiverHandle,
                                        static_cast<Backend::Demodulator>(demodulator));
        _backend.SetReceiverTuneOffset(_deviceHandle, _receiverHandle,
                                       static_cast<int64_t>(_device.DeviceTunedFrequency()));
    }
    SetCursorType(demodulator == ::Demodulator::USB   ? FilterCursorType::USB
                  : demodulator == ::Demodulator::LSB ? FilterCursorType::LSB
                                                      : FilterCursorType::DSB);
    _device.SetDemodulator(demodulator);
    Notify("Demodulator");
    if (Started_) {
        const double widest = _backend.GetReceiverMaxDemodBandwidth(_deviceHandle, _receiverHandle);
        if (widest != _device.DemodSampleRate()) {
            _device.SetDemodSampleRate(widest);
            Notify("DemodSampleRate");
        }
    }
    BandwidthChanged();
}

void RadioDeviceController::UpdateAudioAgcProfile(AudioAgcProfileType type) {
    if (Started_ && _audioAgcProfilesController) {
        if (const auto profile = _audioAgcProfilesController->Item(type)) {
            _backend.SetReceiverAgcAttack(_deviceHandle, _receiverHandle, profile->Attack());
            _backend.SetReceiverAgcRelease(_deviceHandle, _receiverHandle, profile->Release());
            _backend.SetReceiverAgcHold(_deviceHandle, _receiverHandle, profile->Hold());
        }
    }
    _device.SetAudioAgcProfile(type);
    Notify("AudioAgcProfile");
}

void RadioDeviceController::UpdateHdrEnable(bool enable) {
    if (Started_) {
        _device.SetHdrModeActive(enable);
        _backend.SetDeviceHdrEnable(_deviceHandle, enable);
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
            UpdateSampleRate(2000000.0);
        }
        _backend.StopDevice(_deviceHandle);
        _backend.SetDeviceDiversityEnable(_deviceHandle, enable);
        // A device that does not come back is not streaming, whatever the pane showed before.
        if (!_backend.StartDevice(_deviceHandle)) {
            SetStarted(false);
        }
        SetTunedFrequency(_device.DeviceTunedFrequency());
        if (!enable) {
            UpdateAntennaInput(_device.SelectedAntenna());
        } else {
            UpdateDiversityAmplitude(_device.DiversityAmplitude());
            UpdateDiversityPhase(_device.DiversityPhase());
        }
        CanSetSampleRate_ = !enable;
        CanSetAntennaInput_ = !enable;
    }
    Notify("DiversityEnabled");
    Notify("CanSetSampleRate");
    Notify("CanSetAntennaInput");
}

void RadioDeviceController::ClampAntenna(uint64_t centerFrequency) {
    const uint32_t highest = _backend.GetDeviceAntennaMax(_deviceHandle, centerFrequency);
    if (highest == AntennaMax_) {
        return;
    }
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

void RadioDeviceController::ClampSetPoint(double sampleRate) {
    const int32_t lowest = _backend.GetDeviceSetPointMin(_deviceHandle, sampleRate);
    if (lowest != SetPointMin_) {
        SetPointMin_ = lowest;
        Notify("SetPointMin");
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
        if (AvailableAntennas_.size() > AntennaMax_) {
            break;
        }
        AvailableAntennas_.push_back(std::move(name));
    }
}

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
    UpdateWidebandNoiseBlankerThreshold(_device.WidebandNoiseBlankerThreshold());
    UpdateWidebandNoiseBlankerEnable(_device.WidebandNoiseBlankerEnable());
}

void RadioDeviceController::ApplyReceiverSettings() {
    const double tuningStep = _device.TuningStep();
    const uint32_t filterBandwidth = _device.FilterBandwidth();
    UpdateNarrowbandNoiseBlankerEnable(_device.NarrowbandNoiseBlankerEnable());
    UpdateNarrowbandNoiseBlankerThreshold(_device.NarrowbandNoiseBlankerThreshold());
    UpdateDemodulator(_device.Demodulator());
    UpdateFilterBandwidth(filterBandwidth);
    UpdateSelectionFilterLower(_device.SelectionFilterLower());
    UpdateSelectionFilterUpper(_device.SelectionFilterUpper());
    Notify("CustomFilterBandwidths");
    UpdatePowerMeasurementMode(_device.PowerMeasurementMode());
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
    UpdateDisplaySpectrumAveraging(_device.DisplaySpectrumAveraging());
    UpdateDisplayWaterfallAveraging(_device.DisplayWaterfallAveraging());
    UpdateAuxDisplayTopLevel(_device.AuxDisplayTopLevel());
    UpdateAuxDisplayBottomLevel(_device.AuxDisplayBottomLevel());
    UpdateAuxDisplayFftSize(_device.AuxDisplayFftSize());
    UpdateAuxDisplayFftRate(_device.AuxDisplayFftRate());
    UpdateAuxDisplayFftWindow(_device.AuxDisplayFftWindow());
    UpdateAuxDisplayPrefilterEnable(_device.AuxDisplayPrefilterEnable());
    UpdateAuxDisplayViewZoom(_device.AuxDisplayViewZoom());
    Notify("DisplaySpectrumViewHeight");
    Notify("WaterfallPaletteKey");
    Notify("SpectrumGradientKey");
}

void RadioDeviceController::ApplyAudioSettings() {
    UpdateNoiseReductionEnable(_device.NoiseReductionEnable());
    UpdateWfmStereoEnable(_device.WfmStereoEnable());
    UpdateRdsDecoderEnable(_device.RdsDecoderEnable());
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
    UpdateSquelchThreshold(_device.SquelchThreshold());
    UpdateSquelchEnabled(_device.SquelchEnabled());
}

void RadioDeviceController::AnnounceAudioSettings() {
    for (const char* name :
         {"WfmStereoEnable", "WfmLowCutFrequency", "WfmHighCutFrequency", "WfmDeemphasisMode",
          "AmLowCutFrequency", "SsbLowCutFrequency", "AudioDeviceIndex", "AudioVolumePercent",
          "AudioMuteEnabled", "SelectedAudioRoutingMode", "AudioFilterEnabled", "AudioLimitersEnabled",
          "AgcEnabled", "AgcRefLevel", "SquelchThreshold", "SquelchEnabled"}) {
        Notify(name);
    }
}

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

void RadioDeviceController::AnnounceOptions() {
    for (const char* name :
         {"MeasurementDisplayIndex", "DigitsSwapped", "StatsEnabled", "WaterfallPaletteKey",
          "SpectrumGradientKey", "DisplaySpectrumViewHeight", "SidebarIsVisible", "FrequencyExpanderOpen",
          "ControlExpanderOpen", "AgcExpanderOpen", "AudioExpanderOpen", "BandsExpanderOpen",
          "OptionsExpanderOpen", "DeviceExpanderOpen"}) {
        Notify(name);
    }
}
