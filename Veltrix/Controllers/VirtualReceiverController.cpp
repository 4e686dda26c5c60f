/*
 * Runs one receiver that shares the band of a parent radio device and keeps its own tuning,
 * display and audio settings in a model. Settings are stored there and passed to the engine
 * through the backend, addressed by the parent's device handle plus this receiver's own handle,
 * and _started decides whether the engine may be called. Open subscribes to the parent, Start
 * creates the engine receiver and loads it with the stored settings, Stop halts it, and Close
 * removes it. Coming back from the engine, spectrum, RDS and audio blocks go straight to
 * listeners, the display router or the module controller, while meter and status values pass
 * through a call queue before they change the model and raise notifications.
 */
#include "Veltrix/Controllers/VirtualReceiverController.h"

#include "QtCallQueue.h"

#include <QtCore/QMetaObject>

#include <cmath>
#include <functional>
#include <utility>

#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"

namespace {

// Rounds up so that a partly covered pixel still counts: 800.2 becomes 801. Zero and negative
// widths, as from a view not laid out yet, give 0 instead of being converted to an unsigned
// number.
uint32_t WholePixels(double width) {
    return width <= 0.0 ? 0u : TruncateSaturating<uint32_t>(std::ceil(width));
}

}  // namespace

// The backend and the parent are held by reference and must outlive this object, since the
// destructor still calls both. The router, module controller and profile controller may be null,
// and each use of them here is guarded. Nothing reaches the engine yet; that waits for Start.
VirtualReceiverController::VirtualReceiverController(Backend& backend, VrxIdentifier vrxId,
                                                     RadioDeviceController& radioDeviceController,
                                                     IDisplayRouterController* displayRouter,
                                                     ModuleController* moduleController,
                                                     IAudioAgcProfilesController* audioAgcProfilesController)
    : _radioDeviceController(radioDeviceController),
      _displayRouter(displayRouter),
      _backend(backend),
      _moduleController(moduleController),
      _audioAgcProfilesController(audioAgcProfilesController) {
    // Made before the engine callbacks below, because their handlers reach Post, which uses this
    // queue without a check.
    posted_ = new veltrix::native::QtCallQueue(this);
    VrxId_ = vrxId;
    DeviceId_ = radioDeviceController.DeviceId();
    DisplayName_ = GetDeviceDisplayName();
    AgcRefLevelMin_ = RadioDeviceModel::AgcRefLevelMin;
    AgcRefLevelMax_ = RadioDeviceModel::AgcRefLevelMax;

    // The order is fixed: InstallCallbacks picks entries by position through its enum, so adding
    // or moving one here needs the same change there.
    callbacks_ = {
        _backend.CreateMainDisplayFftCallback(this),  _backend.CreatePowerMeasurementCallback(this),
        _backend.CreateOverloadStatusCallback(this),  _backend.CreateDeviceGainChangedCallback(this),
        _backend.CreateDeviceHdrStatusCallback(this), _backend.CreateWfmStereoStatusCallback(this),
        _backend.CreateAuxDisplayFftCallback(this),   _backend.CreateAudioDisplayFftCallback(this),
        _backend.CreateReceiverAudioCallback(this),   _backend.CreateMpxFftCallback(this),
        _backend.CreateRdsUpdateCallback(this),       _backend.CreateRdsConstellationCallback(this),
    };

    if (_audioAgcProfilesController) {
        profileToken_ =
            _audioAgcProfilesController->OnProfileChanged().Subscribe([this](AudioAgcProfileType type) {
                // A profile edited elsewhere matters only if this receiver uses it, in which case
                // it is applied again so that the new contents take effect.
                if (type == _receiver.AudioAgcProfile()) {
                    UpdateAudioAgcProfile(type);
                }
            });
    }
    InitDefaults();
}

VirtualReceiverController::~VirtualReceiverController() {
    // The engine must stop calling this object before it goes.
    Close();
    // Has no effect when Stop has already dropped the subscription, because ListenToRouter checks
    // its token first.
    ListenToRouter(false);
    if (_audioAgcProfilesController) {
        // The subscribed lambda holds a bare pointer to this object, so it must be gone before the
        // object is.
        _audioAgcProfilesController->OnProfileChanged().Unsubscribe(profileToken_);
    }
}

// The call is stored in a std::function, so whatever it captures must be copyable. It runs after
// the caller has returned, which is why the handlers below capture their arguments by value.
template <typename Call>
void VirtualReceiverController::Post(Call&& call) {
    // Through a queue of our own rather than a queued functor: Qt's event queue hands its data
    // over inside Qt, where the thread sanitizer cannot see it.
    posted_->Push(std::function<void()>(std::forward<Call>(call)));
}

// This name is also the key under which the router knows the receiver. Registering, unregistering
// and selecting all build it here, so DeviceId_ and VrxId_ must not change while the receiver is
// registered.
std::string VirtualReceiverController::GetDeviceDisplayName() const {
    return VrxIdentifierHelper::SourceName(DeviceId_, VrxId_);
}

// Asked of the parent each time instead of being cached, as the device can close underneath a
// receiver. Stop and Close take 0 to mean that the device is gone.
uint64_t VirtualReceiverController::ParentDeviceHandle() const {
    return _radioDeviceController.DeviceHandle();
}

bool VirtualReceiverController::IsSelectedSource() const {
    return _displayRouter && _displayRouter->IsActiveSource(this);
}

// Fills the model directly, with no engine calls and no notifications, so it suits construction
// only. A first group of values is taken from the parent as it stands now and does not track it
// later; the rest are fixed starting values.
void VirtualReceiverController::InitDefaults() {
    const RadioDeviceModel& parent = _radioDeviceController.Model();
    _receiver.SetDeviceTunedFrequency(parent.DeviceCenterFrequency());
    // Current and last centre start out equal, so the first centre change is measured from the
    // frequency the parent had at construction.
    _currentCenterFrequency = parent.DeviceCenterFrequency();
    _lastCenterFrequency = parent.DeviceCenterFrequency();
    _waterfallPaletteKey = parent.WaterfallPaletteKey();
    _spectrumGradientKey = parent.SpectrumGradientKey();
// Works only for properties that have the same name in both models, with a getter on the parent's
// side and a Set method on the receiver's.
#define VRX_COPY(Name) _receiver.Set##Name(parent.Name());
    VRX_COPY(AudioDeviceIndex)
    VRX_COPY(TuningStep)
    VRX_COPY(TuningStepEnabled)
    VRX_COPY(TuningStepSnapEnabled)
    VRX_COPY(FilterBandwidth)
    VRX_COPY(Demodulator)
    VRX_COPY(SelectionFilterLower)
    VRX_COPY(SelectionFilterUpper)
    VRX_COPY(DisplayTopLevel)
    VRX_COPY(DisplayBottomLevel)
    VRX_COPY(DisplaySpectrumAveraging)
    VRX_COPY(DisplayWaterfallAveraging)
    VRX_COPY(DisplayWaterfallGain)
    VRX_COPY(DisplayWaterfallContrast)
    VRX_COPY(AudioMuteEnabled)
    VRX_COPY(StatsEnabled)
    VRX_COPY(SidebarIsVisible)
    VRX_COPY(FillSpectrum)
    VRX_COPY(FrequencyTicks)
    VRX_COPY(DigitsSwapped)
    VRX_COPY(MeasurementDisplayIndex)
    VRX_COPY(PeakDetectionEnable)
    VRX_COPY(PeakDetectionThreshold)
#undef VRX_COPY

    _receiver.SetViewScale(1.0f);
    _receiver.SetViewOffset(0);
    _receiver.SetViewZoom(0);
    _receiver.SetAgcEnabled(true);
    _receiver.SetAgcRefLevel(100.0f);
    _receiver.SetAudioAgcProfile(AudioAgcProfileType::Medium);
    _receiver.SetCustomFilterBandwidths(CustomFilterBandwidthMap{});
    _receiver.SetAuxDisplayFftRate(20);
    _receiver.SetAuxDisplayFftSize(1024);
    _receiver.SetAuxDisplayTopLevel(-70);
    _receiver.SetAuxDisplayBottomLevel(-150);
    _receiver.SetAuxDisplaySpectrumAveraging(40);
    _receiver.SetAuxDisplayWaterfallAveraging(0);
    _receiver.SetAuxDisplayWaterfallGain(50);
    _receiver.SetAuxDisplayWaterfallContrast(50);
    _receiver.SetAuxDisplayPrefilterEnable(false);
    _receiver.SetAuxDisplayViewZoom(0);
    _receiver.SetSelectedAudioRoutingMode(AudioRoutingMode::Both);
    _receiver.SetAudioVolumePercent(25);
    _receiver.SetAudioLimitersEnabled(true);
    _receiver.SetAudioFilterEnabled(true);
    _receiver.SetWfmDeemphasisMode(WfmDeemphasisTimeConstant::TimeConstant50us);
    _receiver.SetWfmStereoEnable(true);
    _receiver.SetRdsDecoderEnable(false);
    _receiver.SetWfmLowCutFrequency(30);
    _receiver.SetWfmHighCutFrequency(15000);
    _receiver.SetAmLowCutFrequency(50);
    _receiver.SetSsbLowCutFrequency(200);
    _receiver.SetNfmLowCutFrequency(200);
    _receiver.SetCwShiftFrequencyOffset(600);
    _receiver.SetPowerMeasurementMode(::PowerMeasurementMode::RMS);
    // This and the next few values are readings, not settings. They hold neutral values until the
    // engine's handlers replace them.
    _receiver.SetPowerMeasurementValue(0);
    _receiver.SetSMeterValue(0);
    _receiver.SetSNR(0);
    _receiver.SetGain(0);
    _receiver.SetHdrModeEnabled(false);
    _receiver.SetOverloadActive(false);
    _receiver.SetSquelchThreshold(-100.0f);
    _receiver.SetSquelchEnabled(false);
    _receiver.SetNarrowbandNoiseBlankerEnable(false);
    _receiver.SetNarrowbandNoiseBlankerThreshold(190);
    _receiver.SetNoiseReductionEnable(false);
    _receiver.SetFrequencyExpanderOpen(false);
    _receiver.SetControlExpanderOpen(true);
    _receiver.SetAgcExpanderOpen(false);
    _receiver.SetAudioExpanderOpen(false);
    _receiver.SetBandsExpanderOpen(false);
    _receiver.SetOptionsExpanderOpen(false);
}

// --- lifecycle ---

void VirtualReceiverController::FollowParent(bool follow) {
    // A token of 0 stands for not subscribed. Checking it in both directions makes repeated calls
    // harmless: a second true does not subscribe twice, and a second false does not unsubscribe a
    // stale token.
    if (follow && parentToken_ == 0) {
        parentToken_ = _radioDeviceController.PropertyChanged().Subscribe(
            [this](IRadioDeviceController*, const std::string& name) {
                RadioDeviceController_PropertyChanged(name);
            });
    } else if (!follow && parentToken_ != 0) {
        _radioDeviceController.PropertyChanged().Unsubscribe(parentToken_);
        parentToken_ = 0;
    }
}

void VirtualReceiverController::ListenToRouter(bool listen) {
    // Follows the same token rule as FollowParent, but the router is optional, so without one
    // there is nothing to listen to.
    if (!_displayRouter) {
        return;
    }
    if (listen && routerToken_ == 0) {
        routerToken_ = _displayRouter->SelectedSourceChanged().Subscribe(
            [this] { DisplayRouter_SelectedSourceChanged(); });
    } else if (!listen && routerToken_ != 0) {
        _displayRouter->SelectedSourceChanged().Unsubscribe(routerToken_);
        routerToken_ = 0;
    }
}

void VirtualReceiverController::Open() {
    // Stop ends this subscription and Start does not renew it, so Open has to be called again
    // before a restart if the receiver is to follow the parent's centre frequency.
    FollowParent(true);
}

void VirtualReceiverController::Start(int32_t) {
    // A second Start while running is ignored. The numeric argument is not used.
    if (_started) {
        return;
    }
    const uint64_t d = ParentDeviceHandle();
    // Stop keeps the handle, so a restart reuses the existing engine receiver, and one is added
    // only when the handle is 0. If adding fails, _started stays false and Start can be tried
    // again.
    if (_receiverHandle == 0 && !_backend.AddReceiver(d, _receiverHandle)) {
        return;
    }
    // Callbacks go in before the receiver starts, so that its first blocks already find their
    // handlers.
    InstallCallbacks();
    _backend.StartReceiver(d, _receiverHandle);
    // Has to be set before the steps below: SendDisplayWidths and the direct engine calls in
    // ApplyAudioSettings do nothing while it is false.
    _started = true;
    _backend.SetReceiverMainDisplayCenterOffset(d, _receiverHandle, _receiver.ViewOffset(),
                                                _receiver.ViewZoom());
    // Widths set while stopped were only stored, so the engine learns of them here.
    SendDisplayWidths();
    WfmStereoStatus_ = false;
    StationIdentifier_.clear();

    // Each run begins with the whole band in view. With a stored zoom of 3 and offset of 5000, the
    // engine has just received both; it now gets zoom 0 at offset 5000, and then offset 0.
    // Listeners are told only of values that really changed.
    if (_receiver.ViewZoom() != 0) {
        _receiver.SetViewZoom(0);
        _backend.SetReceiverMainDisplayCenterOffset(d, _receiverHandle, _receiver.ViewOffset(), 0);
        Notify("ViewZoom");
    }
    if (_receiver.ViewOffset() != 0) {
        _receiver.SetViewOffset(0);
        _backend.SetReceiverMainDisplayOffset(d, _receiverHandle, 0);
        Notify("ViewOffset");
    }
    if (_receiver.ViewScale() != 1.0f) {
        _receiver.SetViewScale(1.0f);
        Notify("ViewScale");
    }

    // Loads the engine from the model. This comes after the view reset and needs the receiver
    // handle obtained above.
    ApplyReceiverSettings();
    ApplyDisplaySettings();
    ApplyAudioSettings();
    Notify("WfmStereoStatus");

    if (_displayRouter) {
        _displayRouter->RegisterSource(GetDeviceDisplayName(), this);
    }
    // Subscribed only after registering, so a selection change raised during registration does not
    // reach the handler. The property is therefore announced explicitly on the next line.
    ListenToRouter(true);
    Notify("IsActiveAudioDisplaySource");
}

void VirtualReceiverController::InstallCallbacks() {
    const uint64_t d = ParentDeviceHandle();
    const uint64_t r = _receiverHandle;
    // Positions in callbacks_, in the order the constructor creates them: Gain is 3, the fourth
    // entry, which is the gain callback. The order of the Set calls below is free, but the order
    // of these names is not.
    enum {
        MainFft,
        Power,
        Overload,
        Gain,
        Hdr,
        Stereo,
        AuxFft,
        AudioFft,
        Audio,
        MpxFft,
        RdsUpdate,
        RdsPoints
    };
    _backend.SetMainDisplayFftCallback(d, r, callbacks_[MainFft]);
    _backend.SetPowerMeasurementCallback(d, r, callbacks_[Power]);
    _backend.SetOverloadStatusCallback(d, r, callbacks_[Overload]);
    _backend.SetDeviceHdrStatusCallback(d, r, callbacks_[Hdr]);
    _backend.SetDeviceGainChangedCallback(d, r, callbacks_[Gain]);
    _backend.SetAuxDisplayFftCallback(d, r, callbacks_[AuxFft]);
    _backend.SetAudioDisplayFftCallback(d, r, callbacks_[AudioFft]);
    _backend.SetReceiverAudioCallback(d, r, callbacks_[Audio]);
    _backend.SetReceiverWfmStereoCallback(d, r, callbacks_[Stereo]);
    _backend.SetMpxFftCallback(d, r, callbacks_[MpxFft]);
    _backend.SetRdsConstellationCallback(d, r, callbacks_[RdsPoints]);
    _backend.SetRdsUpdateCallback(d, r, callbacks_[RdsUpdate]);
}

void VirtualReceiverController::SendDisplayWidths() {
    // Needed because the receiver handle may still be 0 before Start, and the engine would be
    // called with no receiver to address.
    if (!_started) {
        return;
    }
    const uint64_t d = ParentDeviceHandle();
    _backend.SetReceiverMainDisplayOutputWidth(d, _receiverHandle, WholePixels(_mainDisplayWidth));
    _backend.SetReceiverAuxDisplayFftOutputWidth(d, _receiverHandle, WholePixels(_auxDisplayWidth));
    _backend.SetReceiverAudioFftOutputWidth(d, _receiverHandle, WholePixels(_audioDisplayWidth));
    _backend.SetReceiverMpxFftOutputWidth(d, _receiverHandle, WholePixels(_mpxDisplayWidth));
}

// With the parent's device already gone there is no engine receiver to stop; the receiver then
// counts as stopped all the same, so that it leaves the router and a later Start begins afresh.
void VirtualReceiverController::Stop() {
    // Lets Close and the destructor call this without knowing whether the receiver ever ran.
    if (!_started) {
        return;
    }
    if (ParentDeviceHandle() != 0 && _receiverHandle != 0) {
        _backend.StopReceiver(ParentDeviceHandle(), _receiverHandle);
    }
    // Cleared before the router is told. Unregistering may change the selected source while the
    // subscription is still active, and the handler then stops at its _started check instead of
    // switching FFTs on a stopped receiver.
    _started = false;
    if (_displayRouter) {
        _displayRouter->UnregisterSource(GetDeviceDisplayName());
    }
    ListenToRouter(false);
    FollowParent(false);
}

void VirtualReceiverController::Close() {
    // Done here as well as in Stop, because Stop returns early for a receiver that was opened but
    // never started, and the parent would go on calling it.
    FollowParent(false);
    // The engine receiver must be stopped before it is removed below. A second Close finds the
    // handle at 0 and removes nothing.
    Stop();
    if (ParentDeviceHandle() != 0 && _receiverHandle != 0) {
        _backend.RemoveReceiver(ParentDeviceHandle(), _receiverHandle);
    }
    // Without a device the engine receiver has gone with it.
    _receiverHandle = 0;
    // Notches are dropped on closing, while a plain Stop leaves them for the next Start.
    _settings.ClearNotches();
}

void VirtualReceiverController::RemoveVirtualReceiver(IRadioDeviceController* vrx) {
    _radioDeviceController.RemoveVirtualReceiver(vrx);
}

// --- settings application ---

void VirtualReceiverController::ApplyReceiverSettings() {
    // Each Update method is given the value the model already holds. It must therefore act on an
    // unchanged value too, or the engine would keep its own settings after Start. The display and
    // audio groups below rely on the same rule.
    UpdateNarrowbandNoiseBlankerEnable(_receiver.NarrowbandNoiseBlankerEnable());
    UpdateNarrowbandNoiseBlankerThreshold(_receiver.NarrowbandNoiseBlankerThreshold());
    UpdateDemodulator(_receiver.Demodulator());
    UpdateFilterBandwidth(_receiver.FilterBandwidth());
    UpdateSelectionFilterLower(_receiver.SelectionFilterLower());
    UpdateSelectionFilterUpper(_receiver.SelectionFilterUpper());
    UpdatePowerMeasurementMode(_receiver.PowerMeasurementMode());
}

void VirtualReceiverController::ApplyDisplaySettings() {
    UpdateDisplayTopLevel(_receiver.DisplayTopLevel());
    UpdateDisplayBottomLevel(_receiver.DisplayBottomLevel());
    // The averaging values are only announced here, with no engine call beside them, so that bound
    // views read them again.
    Notify("DisplaySpectrumAveraging");
    Notify("DisplayWaterfallAveraging");
    UpdateAuxDisplayTopLevel(_receiver.AuxDisplayTopLevel());
    UpdateAuxDisplayBottomLevel(_receiver.AuxDisplayBottomLevel());
    UpdateAuxDisplayFftSize(_receiver.AuxDisplayFftSize());
    UpdateAuxDisplayFftRate(_receiver.AuxDisplayFftRate());
    UpdateAuxDisplayFftWindow(_receiver.AuxDisplayFftWindow());
    UpdateAuxDisplayPrefilterEnable(_receiver.AuxDisplayPrefilterEnable());
    UpdateAuxDisplayViewZoom(_receiver.AuxDisplayViewZoom());
    Notify("WaterfallPaletteKey");
}

void VirtualReceiverController::ApplyAudioSettings() {
    UpdateNoiseReductionEnable(_receiver.NoiseReductionEnable());
    UpdateWfmStereoEnable(_receiver.WfmStereoEnable());
    UpdateRdsDecoderEnable(_receiver.RdsDecoderEnable());
    // The RDS standard belongs to the module controller and not to this receiver's model, so it is
    // fetched anew on each Start. Without a module controller the flag is false. The guard is
    // needed because this calls the engine directly.
    if (_started) {
        const bool rbds = _moduleController && _moduleController->RdsStandardIsRbds();
        _backend.SetReceiverIsRdsbStandard(ParentDeviceHandle(), _receiverHandle, rbds);
    }
    UpdateWfmLowCutFrequency(_receiver.WfmLowCutFrequency());
    UpdateWfmHighCutFrequency(_receiver.WfmHighCutFrequency());
    UpdateWfmDeemphasisMode(_receiver.WfmDeemphasisMode());
    UpdateAmLowCutFrequency(_receiver.AmLowCutFrequency());
    UpdateSsbLowCutFrequency(_receiver.SsbLowCutFrequency());
    UpdateNfmLowCutFrequency(_receiver.NfmLowCutFrequency());
    UpdateCwShiftFrequencyOffset(_receiver.CwShiftFrequencyOffset());
    UpdateAudioOutputDevice(_receiver.AudioDeviceIndex());
    UpdateAudioVolumePercent(_receiver.AudioVolumePercent());
    UpdateAudioMute(_receiver.AudioMuteEnabled());
    UpdateAgcRefLevel(_receiver.AgcRefLevel());
    UpdateAgcEnabled(_receiver.AgcEnabled());
    UpdateAudioAgcProfile(_receiver.AudioAgcProfile());
    UpdateSquelchThreshold(_receiver.SquelchThreshold());
    UpdateSquelchEnabled(_receiver.SquelchEnabled());
}

// --- tuning ---

void VirtualReceiverController::UpdateTunedFrequency(uint64_t frequency) {
    // Applies a frequency with no limits of its own; SetTunedFrequency does the limiting. Despite
    // the name of the engine call, it is handed the frequency itself and not its distance from the
    // device centre.
    if (_started) {
        _backend.SetReceiverTuneOffset(ParentDeviceHandle(), _receiverHandle,
                                       ReceiverSettings<VirtualReceiverModel>::AsSigned(frequency));
    }
    if (frequency != _receiver.DeviceTunedFrequency()) {
        _receiver.SetDeviceTunedFrequency(frequency);
    }
    // Sent even when the value did not change. A control that asked for a frequency beyond the
    // edge, and was held at the current one, then reads the true value back.
    Notify("DeviceTunedFrequency");
}

// A virtual receiver never moves the front end: it stays inside the parent's band, with its
// passband whole.
void VirtualReceiverController::SetTunedFrequency(uint64_t frequency) {
    // While stopped, the frequency is stored as given, because the limits below depend on the
    // engine's demodulator.
    if (!_started) {
        UpdateTunedFrequency(frequency);
        return;
    }
    const RadioDeviceModel& parent = _radioDeviceController.Model();
    // Half the width of the visible part of the band. A sample rate of 2,000,000 gives 1,000,000
    // at scale 1 and 500,000 at scale 2. Around a centre of 100,000,000 at scale 1, the limits
    // start as 99,000,000 and 101,000,000.
    const double half = parent.DeviceSampleRate() * 0.5 / static_cast<double>(_receiver.ViewScale());
    const int64_t centre = ReceiverSettings<VirtualReceiverModel>::AsSigned(parent.DeviceCenterFrequency()) +
                           _receiver.ViewOffset();
    int64_t low = TruncateSaturating<int64_t>(static_cast<double>(centre) - half);
    int64_t high = TruncateSaturating<int64_t>(static_cast<double>(centre) + half);
    const auto bw = static_cast<int64_t>(_receiver.FilterBandwidth());
    // The side on which the passband lies decides which limit moves in. The mode is asked of the
    // engine, not read from the model.
    switch (_backend.GetReceiverDemodulator(ParentDeviceHandle(), _receiverHandle)) {
        case Backend::Demodulator::AM:
        case Backend::Demodulator::NFM:
        case Backend::Demodulator::WFM:
        case Backend::Demodulator::CW:
        case Backend::Demodulator::SAM:
            // The passband is centred on the tuned frequency, so each side needs half of it. With
            // a bandwidth of 10,000 the example limits become 99,005,000 and 100,995,000.
            low += bw / 2;
            high -= bw / 2;
            break;
        case Backend::Demodulator::USB:
            // The passband lies wholly above the tuned frequency, so only the upper limit moves:
            // 100,990,000 in the example.
            high -= bw;
            break;
        case Backend::Demodulator::LSB:
            // The mirror case, with the passband wholly below: the lower limit becomes 99,010,000.
            low += bw;
            break;
        default:
            // Any other mode may tune right up to both edges.
            break;
    }
    const int64_t f = ReceiverSettings<VirtualReceiverModel>::AsSigned(frequency);
    int64_t result = f;
    if (f > high) {
        result = high;
    } else if (f < low) {
        result = low;
    }
    // Near zero the band can reach below it: a centre of 500,000 with half a width of 1,000,000
    // puts the lower limit at -500,000. A negative result becomes 0 instead of wrapping to a huge
    // unsigned value.
    UpdateTunedFrequency(result < 0 ? 0 : static_cast<uint64_t>(result));
}

void VirtualReceiverController::AdjustTunedFrequency() {
    // Keeps the receiver's distance from the centre when the parent moves. If the centre goes from
    // 100,000,000 to 100,500,000, a receiver at 100,200,000 moves to 100,700,000. The sum is
    // signed so that a downward move cannot wrap, and SetTunedFrequency then holds the result
    // inside the band.
    const auto shifted = static_cast<int64_t>(_currentCenterFrequency) +
                         static_cast<int64_t>(_receiver.DeviceTunedFrequency()) -
                         static_cast<int64_t>(_lastCenterFrequency);
    const uint64_t frequency = shifted < 0 ? 0 : static_cast<uint64_t>(shifted);
    if (frequency != _receiver.DeviceTunedFrequency()) {
        SetTunedFrequency(frequency);
    }
}

void VirtualReceiverController::RadioDeviceController_PropertyChanged(const std::string& name) {
    if (name == "DeviceCenterFrequency" || name == "VirtualCenterFrequency") {
        // The old centre must be saved before the new one is read, as AdjustTunedFrequency works
        // from their difference. If both names are raised for one move, the second event finds the
        // two centres equal and shifts nothing.
        _lastCenterFrequency = _currentCenterFrequency;
        _currentCenterFrequency = _radioDeviceController.Model().DeviceCenterFrequency();
        AdjustTunedFrequency();
        Notify("DeviceCenterFrequency");
        Notify("VirtualCenterFrequency");
    } else if (name == "DeviceSampleRate" || name == "VirtualSampleRate") {
        // The receiver stays on its frequency; the same value is sent to the engine again now that
        // the sample rate is different.
        UpdateTunedFrequency(_receiver.DeviceTunedFrequency());
        Notify("DeviceSampleRate");
        Notify("VirtualSampleRate");
    } else if (name == "HdrModeActive" || name == "OverloadActive" || name == "DisplayFftSize") {
        // Passed on under the same name for listeners bound to this receiver; nothing is stored
        // here.
        Notify(name.c_str());
    }
}

// --- display geometry and FFT switches ---

void VirtualReceiverController::SetMainDisplayWidth(double width) {
    // The exact width is kept even while stopped, for SendDisplayWidths to send at Start, and only
    // the engine gets whole pixels. A change from 800.2 to 800.4 is announced, yet the engine
    // receives 801 both times. The other three width setters work alike.
    if (width == _mainDisplayWidth) {
        return;
    }
    _mainDisplayWidth = width;
    if (_started) {
        _backend.SetReceiverMainDisplayOutputWidth(ParentDeviceHandle(), _receiverHandle, WholePixels(width));
    }
    Notify("MainDisplayWidth");
}

void VirtualReceiverController::SetAuxDisplayWidth(double width) {
    if (width == _auxDisplayWidth) {
        return;
    }
    _auxDisplayWidth = width;
    if (_started) {
        _backend.SetReceiverAuxDisplayFftOutputWidth(ParentDeviceHandle(), _receiverHandle,
                                                     WholePixels(width));
    }
    Notify("AuxDisplayWidth");
}

void VirtualReceiverController::SetAudioDisplayWidth(double width) {
    if (width == _audioDisplayWidth) {
        return;
    }
    _audioDisplayWidth = width;
    if (_started) {
        _backend.SetReceiverAudioFftOutputWidth(ParentDeviceHandle(), _receiverHandle, WholePixels(width));
    }
    Notify("AudioDisplayWidth");
}

void VirtualReceiverController::SetMpxDisplayWidth(double width) {
    if (width == _mpxDisplayWidth) {
        return;
    }
    _mpxDisplayWidth = width;
    if (_started) {
        _backend.SetReceiverMpxFftOutputWidth(ParentDeviceHandle(), _receiverHandle, WholePixels(width));
    }
    Notify("MpxDisplayWidth");
}

void VirtualReceiverController::SetViewOffset(int64_t value) {
    if (value == _receiver.ViewOffset()) {
        return;
    }
    _receiver.SetViewOffset(value);
    if (_started) {
        _backend.SetReceiverMainDisplayOffset(ParentDeviceHandle(), _receiverHandle, value);
    }
    Notify("ViewOffset");
}

void VirtualReceiverController::SetViewZoom(uint32_t value) {
    if (value == _receiver.ViewZoom()) {
        return;
    }
    _receiver.SetViewZoom(value);
    if (_started) {
        // This engine call takes offset and zoom together, so the stored offset goes along
        // unchanged.
        _backend.SetReceiverMainDisplayCenterOffset(ParentDeviceHandle(), _receiverHandle,
                                                    _receiver.ViewOffset(), value);
    }
    Notify("ViewZoom");
}

void VirtualReceiverController::SetMainDisplayViewZoom(uint32_t zoom) {
    // Reaches the engine only. The model keeps its zoom and nobody is notified, so a later
    // SetViewZoom with the stored value returns early and does not undo this.
    // SetMainDisplayViewOffset treats the offset in the same way.
    if (_started) {
        _backend.SetReceiverMainDisplayCenterOffset(ParentDeviceHandle(), _receiverHandle,
                                                    _receiver.ViewOffset(), zoom);
    }
}

void VirtualReceiverController::SetMainDisplayViewOffset(int64_t offset) {
    if (_started) {
        _backend.SetReceiverMainDisplayOffset(ParentDeviceHandle(), _receiverHandle, offset);
    }
}

void VirtualReceiverController::SetAudioFftEnabled(bool enabled) {
    // A request made while stopped is dropped, not remembered for Start; the same holds for the
    // aux and MPX switches. DisplayRouter_SelectedSourceChanged sets all three again whenever the
    // selection changes.
    if (_started) {
        _backend.SetReceiverAudioFftEnable(ParentDeviceHandle(), _receiverHandle, enabled);
    }
}

void VirtualReceiverController::SetAuxFftEnabled(bool enabled) {
    if (_started) {
        _backend.SetReceiverAuxDisplayFftEnable(ParentDeviceHandle(), _receiverHandle, enabled);
    }
}

void VirtualReceiverController::SetMpxFftEnabled(bool enabled) {
    if (_started) {
        _backend.SetReceiverMpxFftEnable(ParentDeviceHandle(), _receiverHandle, enabled);
    }
}

void VirtualReceiverController::SetRdsStandard(bool isRbds) {
    // Dropping the value while stopped loses nothing, since ApplyAudioSettings asks the module
    // controller for the standard at Start.
    if (_started) {
        _backend.SetReceiverIsRdsbStandard(ParentDeviceHandle(), _receiverHandle, isRbds);
    }
}

void VirtualReceiverController::ResetRdsDecoder() {
    if (_started) {
        _backend.ResetReceiverRdsDecoder(ParentDeviceHandle(), _receiverHandle);
    }
}

void VirtualReceiverController::SettingsCursorType(FilterCursorType cursor) {
    if (cursor != CursorType_) {
        CursorType_ = cursor;
        Notify("CursorType");
    }
}

void VirtualReceiverController::SetWaterfallPaletteKey(settings_json::Text value) {
    // The key begins as a copy of the parent's, but a change here stays with this receiver and is
    // not written back.
    if (value != _waterfallPaletteKey) {
        _waterfallPaletteKey = std::move(value);
        Notify("WaterfallPaletteKey");
    }
}

void VirtualReceiverController::SetSpectrumGradientKey(settings_json::Text value) {
    if (value != _spectrumGradientKey) {
        _spectrumGradientKey = std::move(value);
        Notify("SpectrumGradientKey");
    }
}

// --- display source ---

bool VirtualReceiverController::IsActiveAudioDisplaySource() const {
    return IsSelectedSource();
}

void VirtualReceiverController::SetIsActiveAudioDisplaySource(bool value) {
    // Only true has an effect: a receiver can be selected through this setter but not deselected.
    if (!value || !_displayRouter) {
        return;
    }
    _displayRouter->SelectSource(GetDeviceDisplayName());
    Notify("DemodSampleRate");
}

void VirtualReceiverController::DisplayRouter_SelectedSourceChanged() {
    // These are announced even while stopped, as views may show the receiver either way. Only the
    // engine calls below need it to be running.
    Notify("IsActiveAudioDisplaySource");
    Notify("RdsDecoderEnable");
    Notify("FillSpectrum");
    Notify("FrequencyTicks");
    if (!_started) {
        return;
    }
    const bool selected = IsSelectedSource();
    // The aux, audio and MPX spectra are switched on for the selected receiver alone, so the
    // engine does not compute them for receivers whose output is not on display.
    SetAuxFftEnabled(selected);
    SetAudioFftEnabled(selected);
    SetMpxFftEnabled(selected);
    if (selected) {
        // The newly selected receiver starts RDS decoding over, and the views build up their data
        // from the beginning.
        _backend.ResetReceiverRdsDecoder(ParentDeviceHandle(), _receiverHandle);
    }
}

// --- values of the parent path ---

#define VRX_PARENT_GETTER(Type, Name, Access)      \
    Type VirtualReceiverController::Name() const { \
        return _radioDeviceController.Name();      \
    }
// Source is a separate argument because the parent's model may hold the value under a different
// name from the one this class offers.
#define VRX_PARENT_MODEL_GETTER(Type, Name, Access, Source) \
    Type VirtualReceiverController::Name() const {          \
        return _radioDeviceController.Model().Source();     \
    }
// Reads and writes the parent's value directly, so a change made through one receiver affects the
// whole device. The negated equality asks only for operator== on the type. Notify tells this
// object's own listeners, since RadioDeviceController_PropertyChanged relays only a few of the
// parent's names.
#define VRX_VIA_PARENT_MEMBERS(Type, Name, Access)          \
    Type VirtualReceiverController::Name() const {          \
        return _radioDeviceController.Name();               \
    }                                                       \
    void VirtualReceiverController::Set##Name(Type value) { \
        if (!(value == _radioDeviceController.Name())) {    \
            _radioDeviceController.Set##Name(value);        \
            Notify(#Name);                                  \
        }                                                   \
    }
// Swallows the property kinds that need no definition here; being variadic, it fits entries with
// any number of arguments.
#define VRX_NONE(...)
// Expands the property list into method definitions. The arguments are matched by position to the
// kinds of property, so the three real macros must keep their places among the empty ones.
VRX_OWN_PROPERTIES(VRX_NONE, VRX_NONE, VRX_NONE, VRX_PARENT_GETTER, VRX_PARENT_MODEL_GETTER,
                   VRX_VIA_PARENT_MEMBERS, VRX_NONE)
#undef VRX_NONE
#undef VRX_VIA_PARENT_MEMBERS
#undef VRX_PARENT_MODEL_GETTER
#undef VRX_PARENT_GETTER

// --- engine callbacks ---

void VirtualReceiverController::OnMainDisplayFftReady(std::span<const uint8_t> bins) {
    // Raised within the callback and not through Post. The span does not own the bins, so a
    // listener that needs them later must copy them.
    onMainFftAvailable_.Raise(bins);
}

void VirtualReceiverController::OnAuxDisplayFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouter) {
        // Passing this object along tells the router which source the bins came from. The other
        // spectrum handlers and the constellation handler do the same.
        _displayRouter->AuxSpectrumBinsReady(this, bins);
    }
}

void VirtualReceiverController::OnReceiverAudioFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouter) {
        _displayRouter->AudioSpectrumBinsReady(this, bins);
    }
}

void VirtualReceiverController::OnReceiverMpxFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouter) {
        _displayRouter->MpxSpectrumBinsReady(this, bins);
    }
}

void VirtualReceiverController::OnReceiverRdsConstellationReady(uint64_t, std::span<const float> points) {
    if (_displayRouter) {
        _displayRouter->RdsConstellationPointsReady(this, points);
    }
}

void VirtualReceiverController::OnReceiverRdsUpdateReady(uint64_t, veltrix::RdsUpdateType updateType,
                                                         uint16_t piCode, const std::string& ps,
                                                         const std::string& radioText, const std::string& pty,
                                                         bool isAText) {
    if (_displayRouter) {
        _displayRouter->RdsUpdateReady(this, updateType, piCode, ps, radioText, pty, isAText);
    }
    // Only these two update types touch the station name; the rest go to the router and leave it
    // as it was.
    if (updateType == veltrix::RdsUpdateType::Ps) {
        StationIdentifier_ = ps;
        Notify("StationIdentifier");
    } else if (updateType == veltrix::RdsUpdateType::Reset) {
        StationIdentifier_.clear();
        Notify("StationIdentifier");
    }
}

// The adapter already runs this on the user-interface thread, and the block is only valid for
// the call.
void VirtualReceiverController::OnReceiverAudioReady(uint64_t, std::span<const float> audio,
                                                     bool squelchMuted) {
    // Blocks are handed on only while AudioCallbackReferences_ is above zero, which spares the
    // module controller audio that nobody has asked for.
    if (AudioCallbackReferences_ > 0 && _moduleController) {
        _moduleController->ReceiverAudioReady(DeviceId_, VrxId_, audio, squelchMuted);
    }
}

void VirtualReceiverController::OnPowerMeasurementReady(uint64_t, float smeterValue, float powerMeasurement,
                                                        float snr) {
    // All three values are stored before the first notification, so a listener woken by one of
    // them never reads it beside old values of the others.
    Post([this, smeterValue, powerMeasurement, snr] {
        _receiver.SetPowerMeasurementValue(powerMeasurement);
        _receiver.SetSMeterValue(smeterValue);
        _receiver.SetSNR(snr);
        Notify("PowerMeasurementValue");
        Notify("SMeterValue");
        Notify("SNR");
    });
}

void VirtualReceiverController::OnGainReady(uint64_t, float gain, uint32_t ifgr) {
    Post([this, gain, ifgr] {
        _receiver.SetGain(gain);
        // HDR mode is checked when the queued call runs, not when the gain arrived. While it is
        // active, IfGr keeps its last value, but the gain is still updated.
        if (!_radioDeviceController.Model().HdrModeActive()) {
            _receiver.SetIfGr(ifgr);
            Notify("IfGr");
        }
        Notify("Gain");
    });
}

void VirtualReceiverController::OnOverloadReady(uint64_t, bool overload) {
    Post([this, overload] {
        _receiver.SetOverloadActive(overload);
        Notify("OverloadActive");
    });
}

void VirtualReceiverController::OnHdrModeReady(uint64_t, bool hdrMode) {
    Post([this, hdrMode] {
        _receiver.SetHdrModeEnabled(hdrMode);
        Notify("HdrModeEnabled");
    });
}

void VirtualReceiverController::OnWfmStereoChange(uint64_t, bool wfmStereo) {
    Post([this, wfmStereo] {
        // Start sets this back to false, so a new run does not show the stereo state of the one
        // before.
        WfmStereoStatus_ = wfmStereo;
        Notify("WfmStereoStatus");
    });
}
