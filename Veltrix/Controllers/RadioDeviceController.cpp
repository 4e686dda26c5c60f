/*
 * Drives one radio device and its receiver: settings live in the _device model and in the
 * controller's own fields, changes go to the engine through _backend, and listeners learn of them
 * by property name through Notify. Engine events come back by two routes. Spectrum rows and sample
 * spans are relayed straight to the router, the module host or an event, while levels, status and
 * parameter changes are queued with Post and change state only when the queue runs them. The
 * primary device also registers itself with the router and module host when built, and the
 * destructor undoes this once the engine objects are closed.
 */
#include "Veltrix/Controllers/RadioDeviceController.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <cmath>
#include <functional>
#include <utility>

#include "QtCallQueue.h"
#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"

// The primaryDevice argument decides the role: null makes this the primary device, anything else
// the secondary, which skips the registrations and the loading of application state below. The
// router, module host and profile controller may each be null, so their uses are guarded by a
// check.
RadioDeviceController::RadioDeviceController(Backend& backend, IRadioDeviceController* primaryDevice,
                                             IDisplayRouterController* displayRouterController,
                                             ModuleController* moduleController,
                                             IAudioAgcProfilesController* audioAgcProfilesController)
    : _backend(backend),
      _primaryDevice(primaryDevice),
      _displayRouterController(displayRouterController),
      _moduleController(moduleController),
      _audioAgcProfilesController(audioAgcProfilesController),
      posted_(new veltrix::native::QtCallQueue(this)) {
    // Each callback is created with this controller as its target, so the engine must have let go
    // of them before the controller dies; the destructor closes the engine objects for that
    // reason.
    callbacks_ = {
        _backend.CreateMainDisplayFftCallback(this),
        _backend.CreateAuxDisplayFftCallback(this),
        _backend.CreateAudioDisplayFftCallback(this),
        _backend.CreateDeviceParamsChangedCallback(this),
        _backend.CreateDeviceIqCallback(this),
        _backend.CreateDeviceDisconnectedCallback(this),
        _backend.CreateDeviceRemoteInformationCallback(this),
        _backend.CreateDeviceNetworkStatisticsCallback(this),
        _backend.CreatePowerMeasurementCallback(this),
        _backend.CreateOverloadStatusCallback(this),
        _backend.CreateDeviceGainChangedCallback(this),
        _backend.CreateDeviceHdrStatusCallback(this),
        _backend.CreateWfmStereoStatusCallback(this),
        _backend.CreateReceiverAudioCallback(this),
        _backend.CreatePlaybackStatusCallback(this),
        _backend.CreateMpxFftCallback(this),
        _backend.CreateRdsUpdateCallback(this),
        _backend.CreateRdsConstellationCallback(this),
        _backend.CreateReceiverSamOffsetCallback(this),
    };

    // These defaults are written straight to the fields, so no notification goes out while the
    // object is still being built.
    SupportsSettingsMenu_ = true;
    SupportsAuxSpectrum_ = true;
    SupportsDeviceSelection_ = true;
    RefreshDevicesComplete_ = true;
    AvailableDemodulators_ = {"AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"};
    IfGainReductionMin_ = RadioDeviceModel::IfGainReductionMin;
    IfGainReductionMax_ = RadioDeviceModel::IfGainReductionMax;
    AgcRefLevelMin_ = RadioDeviceModel::AgcRefLevelMin;
    AgcRefLevelMax_ = RadioDeviceModel::AgcRefLevelMax;
    IsMainReceiver_ = true;

    if (_audioAgcProfilesController) {
        profileToken_ =
            _audioAgcProfilesController->OnProfileChanged().Subscribe([this](AudioAgcProfileType type) {
                // An edit to a profile that is not in use changes nothing here. For the one in use
                // the update is called directly, because SetAudioAgcProfile would see the same
                // type and return without applying the edited values.
                if (type == _device.AudioAgcProfile()) {
                    UpdateAudioAgcProfile(type);
                }
            });
    }

    VrxId_ = VrxIdentifier::None;
    DeviceId_ = primaryDevice ? DeviceIdentifier::Secondary : DeviceIdentifier::Primary;
    IsSecondaryDevice_ = DeviceId_ == DeviceIdentifier::Secondary;
    // GetDeviceDisplayName reads DeviceId_, so the role has to be set before this.
    DisplayName_ = GetDeviceDisplayName();

    // The name registered here must match what GetDeviceDisplayName returns for the primary
    // device, because SetIsActiveAudioDisplaySource selects the source by that name.
    if (DeviceId_ == DeviceIdentifier::Primary) {
        if (_displayRouterController) {
            _displayRouterController->RegisterSource(PrimarySourceName, this);
        }
        if (_moduleController) {
            _moduleController->RegisterSource(PrimarySourceName, this);
        }
        BindDisplayRouter();
    }

    AudioDevices_ = _backend.GetAudioDeviceList();

    if (DeviceId_ == DeviceIdentifier::Primary) {
        LoadApplicationState();
        AnnounceAudioSettings();
        AnnounceAuxDisplaySettings();
        AnnounceDisplayOptions();
        AnnounceOptions();
    }
    // Cleared last, so the flag is false when construction ends, whatever the loading above did to
    // it.
    _deviceStateLoaded = false;
}

// The order of the teardown matters: first the background refresh loses its way back, then the
// engine stops calling, then the child receivers and the secondary device go, and only then are
// the subscriptions and registrations of this object withdrawn.
RadioDeviceController::~RadioDeviceController() {
    if (refreshLink_) {
        // A refresh still running on the thread pool finds nobody to hand its list to.
        std::lock_guard lock(refreshLink_->guard);
        refreshLink_->owner = nullptr;
    }
    // The engine must stop calling this object before it goes: the device is closed quietly
    // (no notifications to views that may be going too, and no state saved behind the user's back).
    CloseEngineObjects();
    // Each virtual receiver is out of the engine now; only its registrations remain.
    while (!_childVrxControllers.empty()) {
        // The loop ends only because the removal takes the entry out of _childVrxControllers.
        // Asking for the last entry afresh on each pass means that no iterator is held across the
        // change.
        RemoveVirtualReceiver(_childVrxControllers.back().get());
    }
    if (_secondaryDevice) {
        ForgetSecondaryDevice();
    }
    // The router and profile subscriptions hold lambdas that capture this, so both must be gone
    // before the object is.
    UnbindDisplayRouter();
    if (_audioAgcProfilesController) {
        _audioAgcProfilesController->OnProfileChanged().Unsubscribe(profileToken_);
    }
    // Mirrors the constructor: only the primary device registered these names, so a secondary
    // device must not withdraw them.
    if (DeviceId_ == DeviceIdentifier::Primary) {
        if (_displayRouterController) {
            _displayRouterController->UnregisterSource(PrimarySourceName);
        }
        // The host would otherwise keep relaying to a controller that no longer exists.
        if (_moduleController) {
            _moduleController->UnregisterSource(PrimarySourceName);
        }
    }
}

// Runs the call later from the queue. Callers capture their arguments by value, since the engine's
// callback may have returned, and its arguments gone, by the time the queued call runs.
void RadioDeviceController::Post(std::function<void()> call) {
    posted_->Push(std::move(call));
}

// The result serves both as the text shown for the device and as the key for choosing it in the
// router, so changing these names also affects source selection.
std::string RadioDeviceController::GetDeviceDisplayName() const {
    return DeviceId_ == DeviceIdentifier::Primary ? PrimarySourceName : SecondarySourceName;
}

// Without a router no device counts as selected.
bool RadioDeviceController::IsSelectedSource() const {
    return _displayRouterController && _displayRouterController->IsActiveSource(this);
}

// A token of zero stands for "not subscribed". The check makes a repeated call harmless, where a
// second subscription would handle each source change twice and leave the first token lost.
void RadioDeviceController::BindDisplayRouter() {
    if (_displayRouterController && routerToken_ == 0) {
        routerToken_ = _displayRouterController->SelectedSourceChanged().Subscribe(
            [this] { DisplayRouter_SelectedSourceChanged(); });
    }
}

// Setting the token back to zero lets a second call do nothing and lets BindDisplayRouter
// subscribe again later.
void RadioDeviceController::UnbindDisplayRouter() {
    if (_displayRouterController && routerToken_ != 0) {
        _displayRouterController->SelectedSourceChanged().Unsubscribe(routerToken_);
        routerToken_ = 0;
    }
}

// --- properties ---

#define RDC_DEFINE_Model_Notify(Type, Name)             \
    void RadioDeviceController::Set##Name(Type value) { \
        if (_device.Name() == value) {                  \
            return;                                     \
        }                                               \
        _device.Set##Name(std::move(value));            \
        Notify(#Name);                                  \
    }
// The same pattern as for the model, but the value is kept in the controller's own field with the
// trailing underscore. The engine is not told; these setters only store and notify.
#define RDC_DEFINE_Controller_Notify(Type, Name)        \
    void RadioDeviceController::Set##Name(Type value) { \
        if (Name##_ == value) {                         \
            return;                                     \
        }                                               \
        Name##_ = std::move(value);                     \
        Notify(#Name);                                  \
    }
// The kinds below generate no setter here. They still need an empty macro, because the property
// table is expanded row by row and each row must find a macro for its holder and kind.
#define RDC_DEFINE_Model_Forward(Type, Name)
#define RDC_DEFINE_Model_Special(Type, Name)
#define RDC_DEFINE_Model_Read(Type, Name)
#define RDC_DEFINE_Controller_Special(Type, Name)
#define RDC_DEFINE_Controller_Plain(Type, Name)
#define RDC_DEFINE_Controller_Read(Type, Name)
// Picks the macro by pasting the holder and kind together: a row with Model and Notify becomes
// RDC_DEFINE_Model_Notify(Type, Name). Access and Operation are not used in this expansion, so a
// change to either in the table has no effect on these setters.
#define RDC_DEFINE(Type, Name, Kind, Access, Holder, Operation) RDC_DEFINE_##Holder##_##Kind(Type, Name)
RADIO_DEVICE_CONTROLLER_PROPERTIES(RDC_DEFINE)
#undef RDC_DEFINE

// The forwarding setters: only a differing value reaches the operation, which talks to the
// engine, stores and notifies.
#define RDC_FORWARD_WHEN(Name, Operation, Accepts)                                               \
    void RadioDeviceController::Set##Name(std::remove_cvref_t<decltype(_device.Name())> value) { \
        if (value == _device.Name() || !(Accepts)) {                                             \
            return;                                                                              \
        }                                                                                        \
        Operation(value);                                                                        \
    }
#define RDC_FORWARD(Name, Operation) RDC_FORWARD_WHEN(Name, Operation, true)
RDC_FORWARD(AudioAgcProfile, UpdateAudioAgcProfile)
RDC_FORWARD(DiversityEnabled, UpdateDiversityEnabled)
RDC_FORWARD(DiversityPhase, UpdateDiversityPhase)
RDC_FORWARD(DiversityAmplitude, UpdateDiversityAmplitude)
RDC_FORWARD(SquelchEnabled, UpdateSquelchEnabled)
RDC_FORWARD(SquelchThreshold, UpdateSquelchThreshold)
RDC_FORWARD(AudioVolumePercent, UpdateAudioVolumePercent)
RDC_FORWARD(AudioMuteEnabled, UpdateAudioMute)
RDC_FORWARD(AuxDisplayPrefilterEnable, UpdateAuxDisplayPrefilterEnable)
RDC_FORWARD(AuxDisplayViewZoom, UpdateAuxDisplayViewZoom)
RDC_FORWARD(AuxDisplayFftSize, UpdateAuxDisplayFftSize)
RDC_FORWARD(AuxDisplayFftWindow, UpdateAuxDisplayFftWindow)
RDC_FORWARD(AuxDisplayFftRate, UpdateAuxDisplayFftRate)
RDC_FORWARD(AuxDisplayTopLevel, UpdateAuxDisplayTopLevel)
RDC_FORWARD(AuxDisplayBottomLevel, UpdateAuxDisplayBottomLevel)
RDC_FORWARD(WfmLowCutFrequency, UpdateWfmLowCutFrequency)
RDC_FORWARD(WfmHighCutFrequency, UpdateWfmHighCutFrequency)
RDC_FORWARD(AmLowCutFrequency, UpdateAmLowCutFrequency)
RDC_FORWARD(NfmLowCutFrequency, UpdateNfmLowCutFrequency)
RDC_FORWARD(SsbLowCutFrequency, UpdateSsbLowCutFrequency)
RDC_FORWARD(CwShiftFrequencyOffset, UpdateCwShiftFrequencyOffset)
RDC_FORWARD(WfmStereoEnable, UpdateWfmStereoEnable)
RDC_FORWARD(RdsDecoderEnable, UpdateRdsDecoderEnable)
RDC_FORWARD(WfmDeemphasisMode, UpdateWfmDeemphasisMode)
RDC_FORWARD(AudioDeviceIndex, UpdateAudioOutputDevice)
RDC_FORWARD(SelectedAudioRoutingMode, UpdateAudioRoutingMode)
RDC_FORWARD(AudioFilterEnabled, UpdateAudioFiltersEnabled)
RDC_FORWARD(AudioLimitersEnabled, UpdateAudioLimitersEnabled)
RDC_FORWARD(Demodulator, UpdateDemodulator)
RDC_FORWARD(SelectedAntenna, UpdateAntennaInput)
RDC_FORWARD(DisplayFftSize, UpdateDisplayFftSize)
RDC_FORWARD(DisplayFftRate, UpdateDisplayFftRate)
RDC_FORWARD(DisplayFftWindow, UpdateDisplayFftWindow)
RDC_FORWARD(DisplayTopLevel, UpdateDisplayTopLevel)
RDC_FORWARD(DisplayBottomLevel, UpdateDisplayBottomLevel)
RDC_FORWARD(DeviceAgcEnable, UpdateDeviceAgcEnable)
RDC_FORWARD_WHEN(IfGr, UpdateIfGr,
                 value >= RadioDeviceModel::IfGainReductionMin &&
                     value <= RadioDeviceModel::IfGainReductionMax)
RDC_FORWARD_WHEN(IfAgcAttack, UpdateIfAgcAttack, value <= RadioDeviceModel::IfAgcAttackMax)
RDC_FORWARD_WHEN(IfAgcDecay, UpdateIfAgcDecay, value <= RadioDeviceModel::IfAgcDecayMax)
RDC_FORWARD_WHEN(IfAgcDecayDelay, UpdateIfAgcDecayDelay, value <= RadioDeviceModel::IfAgcDecayDelayMax)
RDC_FORWARD_WHEN(IfAgcDecayThreshold, UpdateIfAgcDecayThreshold,
                 value <= RadioDeviceModel::IfAgcDecayThresholdMax)
RDC_FORWARD(LnaState, UpdateLnaState)
RDC_FORWARD(SetPoint, UpdateSetPoint)
RDC_FORWARD(BiasTEnabled, UpdateBiasT)
RDC_FORWARD(RepeatEnabled, UpdateRepeat)
RDC_FORWARD(DabNotchEnabled, UpdateDabNotch)
RDC_FORWARD(RfNotchEnabled, UpdateRfNotch)
RDC_FORWARD(RefClkOutputEnabled, UpdateRefClkOutput)
RDC_FORWARD(PowerMeasurementMode, UpdatePowerMeasurementMode)
RDC_FORWARD(DeviceSampleRate, UpdateSampleRate)
RDC_FORWARD(DeviceCenterFrequency, UpdateCenterFrequency)
RDC_FORWARD(DeviceTunedFrequency, SetTunedFrequency)
RDC_FORWARD(SelectionFilterLower, UpdateSelectionFilterLower)
RDC_FORWARD(SelectionFilterUpper, UpdateSelectionFilterUpper)
RDC_FORWARD(FilterBandwidth, UpdateFilterBandwidth)
RDC_FORWARD(AgcMaxGain, UpdateAgcMaxGain)
RDC_FORWARD(AgcAttack, UpdateAgcAttack)
RDC_FORWARD(AgcRelease, UpdateAgcRelease)
RDC_FORWARD(AgcHold, UpdateAgcHold)
RDC_FORWARD(AgcRefLevel, UpdateAgcRefLevel)
RDC_FORWARD(AgcEnabled, UpdateAgcEnabled)
RDC_FORWARD(NarrowbandNoiseBlankerEnable, UpdateNarrowbandNoiseBlankerEnable)
RDC_FORWARD(NoiseReductionEnable, UpdateNoiseReductionEnable)
RDC_FORWARD(WidebandNoiseBlankerEnable, UpdateWidebandNoiseBlankerEnable)
RDC_FORWARD(NarrowbandNoiseBlankerThreshold, UpdateNarrowbandNoiseBlankerThreshold)
RDC_FORWARD(WidebandNoiseBlankerThreshold, UpdateWidebandNoiseBlankerThreshold)
#undef RDC_FORWARD
#undef RDC_FORWARD_WHEN

void RadioDeviceController::SetViewOffset(int64_t value) {
    // Counts calls rather than changes: it goes up even when the offset is the same and the method
    // returns early.
    ++viewOffsetCalls_;
    if (_device.ViewOffset() == value) {
        return;
    }
    _device.SetViewOffset(value);
    // While stopped, the new offset is kept in the model alone and no engine call is made.
    if (Started_) {
        _backend.SetReceiverMainDisplayOffset(_deviceHandle, _receiverHandle, value);
    }
    Notify("ViewOffset");
}

void RadioDeviceController::SetViewZoom(uint32_t value) {
    if (_device.ViewZoom() == value) {
        return;
    }
    _device.SetViewZoom(value);
    if (Started_) {
        // This engine call takes the offset and the zoom together, so the current offset is sent
        // along unchanged with the new zoom.
        _backend.SetReceiverMainDisplayCenterOffset(_deviceHandle, _receiverHandle, _device.ViewOffset(),
                                                    value);
    }
    Notify("ViewZoom");
}

// Has no test for an equal value, unlike the forwarding setters, so setting the same correction
// again still runs the update.
void RadioDeviceController::SetDevicePpmCorrection(double value) {
    UpdateDevicePpmCorrection(value);
}

// The model takes the value before the update runs, so the update cannot learn the previous
// override from the model. An equal value goes through as well.
void RadioDeviceController::SetOverrideCenterFrequency(uint64_t value) {
    _device.SetOverrideCenterFrequency(value);
    UpdateOverrideCenterFrequency(value);
}

float RadioDeviceController::PowerMeasurementValue() const {
    return _device.PowerMeasurementValue();
}
float RadioDeviceController::SMeterValue() const {
    return _device.SMeterValue();
}
float RadioDeviceController::SNR() const {
    return _device.SNR();
}
float RadioDeviceController::Gain() const {
    return _device.Gain();
}
// The stored flag may still be set from the last report when the device stops, so it counts only
// while started. A stopped device therefore never shows an overload.
bool RadioDeviceController::OverloadActive() const {
    return _device.OverloadActive() && Started_;
}

// Rounds up so that a partly covered pixel still gets its own column: a width of 800.2 gives 801.
// After the ceiling the truncation has no fraction left to drop.
uint32_t RadioDeviceController::WholePixels(double width) {
    return TruncateSaturating<uint32_t>(std::ceil(width));
}

// Generates the getter and setter for one pane width. The field keeps the exact width, so the
// equality test compares unrounded values: going from 800.2 to 800.6 still stores and notifies,
// although the engine receives 801 both times. While stopped the width is only remembered.
#define RDC_DISPLAY_WIDTH(Name, BackendCall)                                          \
    double RadioDeviceController::Name() const {                                      \
        return Name##_;                                                               \
    }                                                                                 \
    void RadioDeviceController::Set##Name(double value) {                             \
        if (Name##_ == value) {                                                       \
            return;                                                                   \
        }                                                                             \
        Name##_ = value;                                                              \
        if (Started_) {                                                               \
            _backend.BackendCall(_deviceHandle, _receiverHandle, WholePixels(value)); \
        }                                                                             \
        Notify(#Name);                                                                \
    }
RDC_DISPLAY_WIDTH(MainDisplayWidth, SetReceiverMainDisplayOutputWidth)
RDC_DISPLAY_WIDTH(AuxDisplayWidth, SetReceiverAuxDisplayFftOutputWidth)
RDC_DISPLAY_WIDTH(AudioDisplayWidth, SetReceiverAudioFftOutputWidth)
RDC_DISPLAY_WIDTH(MpxDisplayWidth, SetReceiverMpxFftOutputWidth)
#undef RDC_DISPLAY_WIDTH

uint32_t RadioDeviceController::AntennaMax() const {
    return AntennaMax_;
}
// Changing the highest antenna number also changes the list of choices, so one call sends two
// notifications.
void RadioDeviceController::SetAntennaMax(uint32_t value) {
    if (AntennaMax_ == value) {
        return;
    }
    AntennaMax_ = value;
    Notify("AntennaMax");
    // The list is rebuilt before it is announced, so a listener that reads it on the notification
    // finds the new one.
    BuildAvailableAntennasList();
    Notify("AvailableAntennas");
}

bool RadioDeviceController::ReportSamOffsetEnable() const {
    return ReportSamOffsetEnable_;
}
// There is no test for an equal value: each call while started sends the switch to the engine
// again, and each call notifies.
void RadioDeviceController::SetReportSamOffsetEnable(bool value) {
    if (Started_) {
        _backend.SetReceiverSamReportOffsetEnable(_deviceHandle, _receiverHandle, value);
    }
    ReportSamOffsetEnable_ = value;
    Notify("ReportSamOffsetEnable");
}

int32_t RadioDeviceController::IqCallbackReferences() const {
    return IqCallbackReferences_;
}
// Acts as a use count in which the engine is switched only when the count crosses zero. Going from
// 0 to 1 turns the callback on, 1 to 2 and 2 to 1 leave it alone, and 1 to 0 turns it off.
void RadioDeviceController::SetIqCallbackReferences(int32_t value) {
    if (IqCallbackReferences_ <= 0 && value > 0) {
        _backend.SetDeviceIqCallbackEnable(_deviceHandle, true);
    } else if (IqCallbackReferences_ > 0 && value <= 0) {
        _backend.SetDeviceIqCallbackEnable(_deviceHandle, false);
    }
    // Stored last, because both tests above compare the new count with the old one.
    IqCallbackReferences_ = value;
}

bool RadioDeviceController::IsActiveAudioDisplaySource() const {
    return IsSelectedSource();
}
// Only true has an effect. A source is not deselected through this setter; it loses its place when
// the router selects another.
void RadioDeviceController::SetIsActiveAudioDisplaySource(bool value) {
    if (!value) {
        return;
    }
    if (_displayRouterController) {
        _displayRouterController->SelectSource(GetDeviceDisplayName());
    }
    // Sent on each activation without comparing values, even when this source was already the
    // selected one or there is no router.
    Notify("DemodSampleRate");
    Notify("Demodulator");
    Notify("FilterBandwidth");
}

std::string RadioDeviceController::UserName() const {
    return UserName_;
}
// Stores the name without a notification, so a view that shows it has to read it again by itself.
// The password setter works the same way.
void RadioDeviceController::SetUserName(std::string value) {
    if (UserName_ != value) {
        UserName_ = std::move(value);
    }
}
std::string RadioDeviceController::Password() const {
    return Password_;
}
void RadioDeviceController::SetPassword(std::string value) {
    if (Password_ != value) {
        Password_ = std::move(value);
    }
}

// --- engine callbacks: rows pass on at once on the engine's thread ---

void RadioDeviceController::OnMainDisplayFftReady(std::span<const uint8_t> bins) {
    // Main spectrum rows go out through this controller's own event, while the auxiliary, audio
    // and MPX rows go through the router. The span does not own its bins, so a subscriber that
    // needs them after the call must copy them.
    onMainFftAvailable_.Raise(bins);
}

// Passing this as the sender lets the router tell which device a row came from. Without a router
// the row is dropped, and the same holds for the audio and MPX rows below.
void RadioDeviceController::OnAuxDisplayFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouterController) {
        _displayRouterController->AuxSpectrumBinsReady(this, bins);
    }
}

void RadioDeviceController::OnReceiverAudioFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouterController) {
        _displayRouterController->AudioSpectrumBinsReady(this, bins);
    }
}

void RadioDeviceController::OnReceiverMpxFftReady(uint64_t, std::span<const uint8_t> bins) {
    if (_displayRouterController) {
        _displayRouterController->MpxSpectrumBinsReady(this, bins);
    }
}

// --- callbacks the adapters already bring to this thread ---

void RadioDeviceController::OnReceiverRdsConstellationReady(uint64_t, std::span<const float> points) {
    if (_displayRouterController) {
        _displayRouterController->RdsConstellationPointsReady(this, points);
    }
}

// The full update goes to the router whatever its type, and the controller itself keeps only the
// station name.
void RadioDeviceController::OnReceiverRdsUpdateReady(uint64_t, veltrix::RdsUpdateType updateType,
                                                     uint16_t piCode, const std::string& ps,
                                                     const std::string& radioText, const std::string& pty,
                                                     bool isAText) {
    if (_displayRouterController) {
        _displayRouterController->RdsUpdateReady(this, updateType, piCode, ps, radioText, pty, isAText);
    }
    // A Ps update stores its text, so "NEWS" makes the identifier "NEWS", and a Reset empties it
    // so that the old station's name does not linger. Other update types leave it alone. The
    // notification is sent even when the same name arrives again.
    if (updateType == veltrix::RdsUpdateType::Ps || updateType == veltrix::RdsUpdateType::Reset) {
        StationIdentifier_ = updateType == veltrix::RdsUpdateType::Ps ? ps : std::string();
        Notify("StationIdentifier");
    }
}

void RadioDeviceController::OnReceiverSamOffsetReady(uint64_t, float offset) {
    onSamOffsetAvailable_.Raise(offset);
}

// Audio reaches the module host only while the reference count is above zero. The device and
// receiver identifiers go along so that the host can tell the streams apart.
void RadioDeviceController::OnReceiverAudioReady(uint64_t, std::span<const float> audio, bool squelchMuted) {
    if (AudioCallbackReferences_ > 0 && _moduleController) {
        _moduleController->ReceiverAudioReady(DeviceId_, VrxId_, audio, squelchMuted);
    }
}

// The engine callback is switched by the same count in SetIqCallbackReferences, but a block that
// arrives after the count has fallen to zero is still dropped here.
void RadioDeviceController::OnDeviceIqReady(std::span<const float> samples) {
    if (IqCallbackReferences_ > 0 && _moduleController) {
        _moduleController->DeviceIqReady(DeviceId_, samples);
    }
}

void RadioDeviceController::OnDeviceDisconnectedReady(uint32_t reason) {
    // Reason 4 is a disconnect this program asked for: nothing to tell the user.
    if (reason != 4 && onDeviceDisconnected_.HasSubscribers()) {
        // An untrusted server has its own message text; other reasons use the general lookup. The
        // text is built only when somebody is subscribed, and it is raised before the device is
        // stopped and closed.
        onDeviceDisconnected_.Raise(reason == Backend::kDisconnectServerNotTrusted
                                        ? UntrustedServerMessage(Backend::OpenResult::SourceServerNotTrusted)
                                        : Backend::GetDisconnectReasonMessage(reason));
    }
    // The session is over: the pane shows stopped, and Start opens the same device afresh. The
    // list is not refreshed, which would move the choice off the lost server.
    Stop();
    // Stopping and closing also happen for reason 4, since the test above holds back only the
    // message.
    Close();
}

// --- callbacks from the engine's threads, posted here ---

void RadioDeviceController::OnPowerMeasurementReady(uint64_t, float smeterValue, float powerMeasurement,
                                                    float snr) {
    // All three readings are stored before the first notification, so a listener that reads them
    // together gets values from one measurement.
    Post([this, smeterValue, powerMeasurement, snr] {
        _device.SetPowerMeasurementValue(powerMeasurement);
        _device.SetSMeterValue(smeterValue);
        _device.SetSNR(snr);
        Notify("PowerMeasurementValue");
        Notify("SMeterValue");
        Notify("SNR");
    });
}

void RadioDeviceController::OnGainReady(uint64_t, float gain, uint32_t ifgr) {
    Post([this, gain, ifgr] {
        _device.SetGain(gain);
        // With device AGC on, the engine chooses the gain reduction, so its figure is taken over
        // and shown. With AGC off, or in HDR mode, the stored setting is left as it is. The model
        // is written directly because SetIfGr on this controller would send the value back to the
        // engine.
        if (!_device.HdrModeActive() && _device.DeviceAgcEnable()) {
            _device.SetIfGr(ifgr);
            Notify("IfGr");
        }
        Notify("Gain");
    });
}

void RadioDeviceController::OnOverloadReady(uint64_t, bool overload) {
    // A report that runs after the device has stopped still notifies, but OverloadActive then
    // reads false.
    Post([this, overload] {
        _device.SetOverloadActive(overload);
        Notify("OverloadActive");
    });
}

void RadioDeviceController::OnHdrModeReady(uint64_t, bool hdrMode) {
    // Only records what the engine reports; nothing is sent back to it.
    Post([this, hdrMode] {
        _device.SetHdrModeActive(hdrMode);
        Notify("HdrModeActive");
    });
}

void RadioDeviceController::OnWfmStereoChange(uint64_t, bool wfmStereo) {
    Post([this, wfmStereo] {
        WfmStereoStatus_ = wfmStereo;
        Notify("WfmStereoStatus");
    });
}

void RadioDeviceController::OnPlaybackStatsReady(uint64_t, uint64_t totalTimeSeconds,
                                                 uint64_t currentTimeSeconds, bool stopPlayback) {
    // The times are updated before the stop, so the last position is announced even when playback
    // ends with this report. Here the device is only stopped, while a disconnect closes it as
    // well.
    Post([this, totalTimeSeconds, currentTimeSeconds, stopPlayback] {
        _device.SetTotalTimeSeconds(totalTimeSeconds);
        Notify("TotalTimeSeconds");
        _device.SetCurrentTimeSeconds(currentTimeSeconds);
        Notify("CurrentTimeSeconds");
        if (stopPlayback) {
            Stop();
        }
    });
}

void RadioDeviceController::OnDeviceNetworkStatisticsReady(uint64_t bitrate, uint32_t rtt) {
    // A figure is announced only when it differs from the last one. If the bitrate stays the same
    // and the round trip goes from 40 to 45, only NetworkRtt is notified.
    Post([this, bitrate, rtt] {
        if (bitrate != NetworkBitrate_) {
            NetworkBitrate_ = bitrate;
            Notify("NetworkBitrate");
        }
        if (rtt != NetworkRtt_) {
            NetworkRtt_ = rtt;
            Notify("NetworkRtt");
        }
    });
}

void RadioDeviceController::OnDeviceRemoteInformationReady(uint32_t currentUsersCount,
                                                           uint32_t currentUserQueuePosition,
                                                           uint32_t ethernetLinkSpeed, int32_t wifiRssi) {
    // The four values are compared one by one, so a change in signal strength does not make views
    // refresh the user count or queue position.
    Post([this, currentUsersCount, currentUserQueuePosition, ethernetLinkSpeed, wifiRssi] {
        if (currentUserQueuePosition != RemoteUserQueuePosition_) {
            RemoteUserQueuePosition_ = currentUserQueuePosition;
            Notify("RemoteUserQueuePosition");
        }
        if (currentUsersCount != RemoteUsersCount_) {
            RemoteUsersCount_ = currentUsersCount;
            Notify("RemoteUsersCount");
        }
        if (ethernetLinkSpeed != RemoteEthernetLinkSpeed_) {
            RemoteEthernetLinkSpeed_ = ethernetLinkSpeed;
            Notify("RemoteEthernetLinkSpeed");
        }
        if (wifiRssi != RemoteWifiRssi_) {
            RemoteWifiRssi_ = wifiRssi;
            Notify("RemoteWifiRssi");
        }
    });
}

void RadioDeviceController::OnDeviceParamsChanged(veltrix::DeviceParamsChangedType type) {
    // The callback carries only the kind of change. The value is read from the engine when the
    // queued call runs, so if several changes of one kind are waiting, the first to run may
    // already fetch the latest value.
    Post([this, type] {
        // The device may have been stopped between queueing and running. Such a late change is
        // dropped before the device handle is used.
        if (!Started_) {
            return;
        }
        using T = veltrix::DeviceParamsChangedType;
        const uint64_t device = _deviceHandle;
        // The simple cases write the model and notify, rather than call this controller's own
        // setters, which would pass the value back to the engine it just came from.
        switch (type) {
            case T::CenterFrequency:
                OnCenterFrequencyChanged();
                break;
            case T::SampleRate:
                // Runs the same operation as SetDeviceSampleRate but without its test for an equal
                // value, so it runs even when the rate matches the stored one.
                UpdateSampleRate(_backend.GetDeviceSampleRate(device));
                break;
            case T::AntennaInput:
                _device.SetSelectedAntenna(_backend.GetDeviceAntennaInput(device));
                Notify("SelectedAntenna");
                break;
            case T::AgcEnable:
                _device.SetDeviceAgcEnable(_backend.GetDeviceAgcEnable(device));
                Notify("DeviceAgcEnable");
                break;
            case T::IfGainReduction:
                _device.SetIfGr(_backend.GetDeviceIfGainReduction(device));
                Notify("IfGr");
                break;
            case T::LnaState:
                _device.SetLnaState(_backend.GetDeviceLnaState(device));
                Notify("LnaState");
                break;
            case T::RfNotch:
                _device.SetRfNotchEnabled(_backend.GetDeviceRfNotchEnabled(device));
                Notify("RfNotchEnabled");
                break;
            case T::DabNotch:
                _device.SetDabNotchEnabled(_backend.GetDeviceDabNotchEnabled(device));
                Notify("DabNotchEnabled");
                break;
            case T::RefClockEnable:
                _device.SetRefClkOutputEnabled(_backend.GetDeviceRefClkOutputEnabled(device));
                Notify("RefClkOutputEnabled");
                break;
            case T::BiasT:
                _device.SetBiasTEnabled(_backend.GetDeviceBiasTEnabled(device));
                Notify("BiasTEnabled");
                break;
            // Gaining control can also end HDR mode, so this case has its own method.
            case T::ExclusiveControl:
                OnExclusiveControlChanged();
                break;
            case T::SetPoint:
                _device.SetSetPoint(_backend.GetDeviceSetPoint(device));
                Notify("SetPoint");
                break;
            case T::IfAgcAttack:
                _device.SetIfAgcAttack(_backend.GetDeviceIfAgcAttack(device));
                Notify("IfAgcAttack");
                break;
            case T::IfAgcDecay:
                _device.SetIfAgcDecay(_backend.GetDeviceIfAgcDecay(device));
                Notify("IfAgcDecay");
                break;
            case T::IfAgcDecayDelay:
                _device.SetIfAgcDecayDelay(_backend.GetDeviceIfAgcDecayDelay(device));
                Notify("IfAgcDecayDelay");
                break;
            case T::IfAgcDecayThreshold:
                _device.SetIfAgcDecayThreshold(_backend.GetDeviceIfAgcDecayThreshold(device));
                Notify("IfAgcDecayThreshold");
                break;
            case T::HdrEnable:
                // Writes the same model field as OnHdrModeReady, so whichever of the two queued
                // calls runs last decides the value.
                _device.SetHdrModeActive(_backend.GetDeviceHdrEnable(device));
                Notify("HdrModeActive");
                break;
            // A tuner mode change is ignored along with unknown kinds: nothing is stored and
            // nobody is notified.
            case T::TunerMode:
            default:
                break;
        }
    });
}

// Keeps the tuned frequency at the same distance from the centre when the centre moves. With the
// centre at 100000000 and the tuning at 100300000, a new centre of 101000000 moves the tuning to
// 101300000.
void RadioDeviceController::OnCenterFrequencyChanged() {
    // The old centre has to be read before the model is overwritten below, or the distance would
    // come out wrong. Signed types are used because the tuning may lie below the centre.
    const auto oldCentre = static_cast<int64_t>(_device.DeviceCenterFrequency());
    const uint64_t newCentre = _backend.GetDeviceCenterFrequency(_deviceHandle);
    const auto tuned = static_cast<int64_t>(_device.DeviceTunedFrequency());
    _device.SetDeviceCenterFrequency(newCentre);
    _device.SetVirtualCenterFrequency(newCentre);
    Notify("DeviceCenterFrequency");
    Notify("VirtualCenterFrequency");
    const int64_t moved = static_cast<int64_t>(newCentre) + tuned - oldCentre;
    // A tuning far below the old centre can end up negative: 500000 below a new centre of 100000
    // gives -400000, which becomes 0. A plain cast to unsigned would turn it into a huge
    // frequency.
    SetTunedFrequency(moved < 0 ? 0 : static_cast<uint64_t>(moved));
}

// Handles both gaining and losing control, but only a gain with HDR mode active leads to more than
// a notification.
void RadioDeviceController::OnExclusiveControlChanged() {
    // Read before the field is overwritten, since the test below needs to tell a fresh gain from
    // control that was already held.
    const bool had = HaveExclusiveControl_;
    HaveExclusiveControl_ = _backend.GetDeviceHaveExclusiveControl(_deviceHandle);
    Notify("HaveExclusiveControl");
    if (!had && HaveExclusiveControl_ && _device.HdrModeActive()) {
        if (Started_) {
            // HDR is switched off in the model and the engine before the centre frequency is read,
            // so the antenna and LNA state are then clamped for the frequency the engine reports
            // after the switch.
            _device.SetHdrModeActive(false);
            _backend.SetDeviceHdrEnable(_deviceHandle, false);
            const uint64_t centre = _backend.GetDeviceCenterFrequency(_deviceHandle);
            ClampAntenna(centre);
            ClampLnaState(centre);
        }
        // Announced after the clamping, so a listener that reacts to the end of HDR mode runs once
        // both clamp calls are done.
        Notify("HdrModeActive");
    }
}
