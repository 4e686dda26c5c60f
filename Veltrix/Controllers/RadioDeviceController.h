#pragma once

#include <QtCore/QEvent>
#include <QtCore/QFuture>
#include <QtCore/QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Veltrix.Shared/CoreRadioListeners.h"
#include "Veltrix.Shared/ICoreRadioBackend.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Controllers/ReceiverSettings.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"
#include "Veltrix/Models/IAudioAgcProfilesController.h"
#include "Veltrix/Models/RadioDeviceModel.h"

namespace veltrix::native {
class QtCallQueue;
}

class ModuleController;
class VirtualReceiverController;

// One device signal path: an open device of the engine with its main receiver. It owns the path's
// RadioDeviceModel and writes the "application_state" and "device_" sections.
//
// State lives on the user-interface thread (the thread that made the controller) and is never
// locked: the handlers the engine calls on its own threads either pass display rows on at once or
// post their work back here, and posted work dies with the controller.
class RadioDeviceController final : public QObject,
                                    public IRadioDeviceController,
                                    public veltrix::IMainDisplayFftListener,
                                    public veltrix::IAuxDisplayFftListener,
                                    public veltrix::IReceiverAudioFftListener,
                                    public veltrix::IPowerMeasurementListener,
                                    public veltrix::IOverloadListener,
                                    public veltrix::IHdrModeListener,
                                    public veltrix::IDeviceIqListener,
                                    public veltrix::IDeviceParamsChangedListener,
                                    public veltrix::IWfmStereoListener,
                                    public veltrix::IGainListener,
                                    public veltrix::IReceiverAudioListener,
                                    public veltrix::IPlaybackStatsListener,
                                    public veltrix::IReceiverMpxFftListener,
                                    public veltrix::IReceiverRdsConstellationListener,
                                    public veltrix::IReceiverRdsUpdateListener,
                                    public veltrix::IDeviceDisconnectedListener,
                                    public veltrix::IReceiverSamOffsetListener,
                                    public veltrix::IDeviceRemoteInformationListener,
                                    public veltrix::IDeviceNetworkStatisticsListener,
                                    private ReceiverSettingsHost {
public:
    using Backend = veltrix::ICoreRadioBackend;

    // Where the firmware-version query of an auto-discovered TolvanN front end goes, and the page
    // the update notice points to.
    struct VersionCheckSettings {
        uint16_t port = 8080;
        std::string firmwarePageAddress;
    };

    // Null primaryDevice makes the primary path; the router, the module host and the profiles may
    // be null where a test leaves them out.
    RadioDeviceController(Backend& backend, IRadioDeviceController* primaryDevice,
                          IDisplayRouterController* displayRouterController,
                          ModuleController* moduleController,
                          IAudioAgcProfilesController* audioAgcProfilesController);
    ~RadioDeviceController() override;
    RadioDeviceController(const RadioDeviceController&) = delete;
    RadioDeviceController& operator=(const RadioDeviceController&) = delete;

    void SetVersionCheckSettings(VersionCheckSettings settings) { versionCheck_ = std::move(settings); }
    const RadioDeviceModel& Model() const { return _device; }

    // --- events ---
    PropertyChangedEvent& PropertyChanged() override { return propertyChanged_; }
    MainFftAvailable& OnMainFftAvailable() override { return onMainFftAvailable_; }
    AuxFftAvailable& OnAuxFftAvailable() override { return onAuxFftAvailable_; }
    AudioFftAvailable& OnAudioFftAvailable() override { return onAudioFftAvailable_; }
    SamOffsetAvailableDelegate& OnSamOffsetAvailable() override { return onSamOffsetAvailable_; }
    ApplicationStateRestored& OnApplicationStateRestored() override { return onApplicationStateRestored_; }
    RequestIqFileDialogDelegate& OnRequestIqFileDialog() override { return onRequestIqFileDialog_; }
    RequestNewVrxDelegate& OnRequestNewVrx() override { return onRequestNewVrx_; }
    RequestDisableBandFramingDelegate& OnRequestDisableBandFraming() override {
        return onRequestDisableBandFraming_;
    }
    RequestBandFramingDelegate& OnRequestBandFraming() override { return onRequestBandFraming_; }
    OpenFailureDelegate& OnOpenFailure() override { return onOpenFailure_; }
    AuthenticationRequiredDelegate& OnAuthenticationRequired() override { return onAuthenticationRequired_; }
    DeviceDisconnectedDelegate& OnDeviceDisconnected() override { return onDeviceDisconnected_; }
    // A frequency beyond the band the device receives, refused (the tuning stays): the text
    // says so for the user.
    using TuningRefusedDelegate = Event<const std::string&>;
    TuningRefusedDelegate& OnTuningRefused() { return onTuningRefused_; }

    // --- device list and lifecycle ---
    void RefreshDeviceList() override;
    void Start(int32_t deviceIndex) override;
    void StartUnattended(int32_t deviceIndex) override;
    void PlayIqFileAtNextStart(const std::string& path) override { nextIqFile_ = path; }
    void Open() override {}
    void Stop() override;
    void Close() override;
    void UpdateIqFileName(const std::string& fileName) override;
    void SaveApplicationState() override;
    void LoadApplicationState();
    void SaveDeviceState();
    // True when an update notice was shown (and the device must not be opened).
    QFuture<bool> PerformTolvanNVersionCheck(const std::string& id);
    // True while a Start waits for the file dialog or the version query.
    bool StartPending() const { return startPending_; }

    // --- tuning, filter, display geometry, notches ---
    void SetTunedFrequency(uint64_t frequency);
    // The operations behind the FilterBandwidth, SelectionFilterLower/Upper and
    // OverrideCenterFrequency properties: they act even when the value is unchanged.
    void UpdateOverrideCenterFrequency(uint64_t frequency);
    void UpdateTunedFrequency(uint64_t frequency);
    // False when the device kept another centre (a remote server refused it); the model then
    // holds the centre the device reports.
    bool UpdateCenterFrequency(uint64_t frequency);
    void UpdateFilterBandwidth(uint32_t bandwidth);
    void UpdateSelectionFilterLower(int32_t lower);
    void UpdateSelectionFilterUpper(int32_t upper);
    void BandwidthChanged();
    double SetDisplayPrescale(int64_t displayOffset, double requestedBandwidth) override;
    void SetDisplayPrescaleDisable() override;
    void SetMainDisplayViewZoom(uint32_t zoom);
    void SetMainDisplayViewOffset(int64_t offset);
    void SetMainDisplayViewScale(float) {}
    void SetAudioFftEnabled(bool enable);
    void SetAuxFftEnabled(bool enable);
    void SetMpxFftEnabled(bool enable);
    bool InsertReceiverNotch(int64_t offset, uint32_t bandwidth, uint32_t& notchId) override;
    bool RemoveReceiverNotch(uint32_t notchId) override;
    bool SetReceiverNotchOffset(uint32_t notchId, int64_t offset) override;
    bool SetReceiverNotchBandwidth(uint32_t notchId, uint32_t bandwidth) override;
    std::string GetDeviceDisplayName() const;

    // --- settings ---
    void ResetRdsDecoder() override;
    void SetHdrEnable(bool enable) override;
    void SetSeek(uint32_t seconds) override;
    void UpdateSampleRate(double rate);
    void UpdateDemodulator(::Demodulator demodulator);
    void UpdateAudioAgcProfile(AudioAgcProfileType type);
    void UpdateHdrEnable(bool enable);
    void UpdateDiversityEnabled(bool enable);
    void UpdateDiversityAmplitude(float value);
    void UpdateDiversityPhase(float value);
    void UpdateDevicePpmCorrection(double value);
    void UpdateAntennaInput(uint32_t value);
    void UpdateDeviceAgcEnable(bool value);
    void UpdateIfGr(uint32_t value);
    void UpdateIfAgcAttack(uint32_t value);
    void UpdateIfAgcDecay(uint32_t value);
    void UpdateIfAgcDecayDelay(uint32_t value);
    void UpdateIfAgcDecayThreshold(uint32_t value);
    void UpdateLnaState(uint32_t value);
    void UpdateSetPoint(int32_t value);
    void UpdateBiasT(bool value);
    void UpdateRepeat(bool value);
    void UpdateRfNotch(bool value);
    void UpdateDabNotch(bool value);
    void UpdateRefClkOutput(bool value);
    void UpdateWidebandNoiseBlankerEnable(bool value);
    void UpdateWidebandNoiseBlankerThreshold(uint32_t value);
    void UpdateDisplayFftSize(uint32_t value);
    void UpdateDisplayFftWindow(::FftWindowType value);
    void UpdateDisplayFftRate(uint32_t value);
    void UpdateDisplayTopLevel(int32_t value);
    void UpdateDisplayBottomLevel(int32_t value);
    void UpdateDisplaySpectrumAveraging(uint32_t value);
    void UpdateDisplayWaterfallAveraging(uint32_t value);
    void UpdateAuxDisplayTopLevel(int32_t value);
    void UpdateAuxDisplayBottomLevel(int32_t value);
    void UpdateAuxDisplayFftSize(uint32_t value);
    void UpdateAuxDisplayFftRate(uint32_t value);
    void UpdateAuxDisplayFftWindow(::FftWindowType value);
    void UpdateAuxDisplayPrefilterEnable(bool value);
    void UpdateAuxDisplayViewZoom(uint32_t value);
    void UpdatePowerMeasurementMode(::PowerMeasurementMode value);
    void UpdateAgcAttack(float value);
    void UpdateAgcRelease(float value);
    void UpdateAgcHold(float value);
    void UpdateAgcMaxGain(float value);
    void UpdateAgcRefLevel(float value);
    void UpdateAgcEnabled(bool value);
    void UpdateAudioFiltersEnabled(bool value);
    void UpdateAudioLimitersEnabled(bool value);
    void UpdateRdsDecoderEnable(bool value);
    void UpdateWfmStereoEnable(bool value);
    void UpdateWfmLowCutFrequency(uint32_t value);
    void UpdateWfmHighCutFrequency(uint32_t value);
    void UpdateWfmDeemphasisMode(WfmDeemphasisTimeConstant value);
    void UpdateAmLowCutFrequency(uint32_t value);
    void UpdateNfmLowCutFrequency(uint32_t value);
    void UpdateSsbLowCutFrequency(uint32_t value);
    void UpdateCwShiftFrequencyOffset(int32_t value);
    void UpdateAudioRoutingMode(AudioRoutingMode value);
    void UpdateAudioOutputDevice(uint32_t value);
    void UpdateAudioVolumePercent(uint32_t value);
    void UpdateAudioMute(bool value);
    void UpdateSquelchEnabled(bool value);
    void UpdateSquelchThreshold(float value);
    void UpdateNarrowbandNoiseBlankerEnable(bool value);
    void UpdateNarrowbandNoiseBlankerThreshold(uint32_t value);
    void UpdateNoiseReductionEnable(bool value);
    void ClampAntenna(uint64_t centerFrequency);
    void ClampLnaState(uint64_t centerFrequency);
    void ClampSetPoint(double sampleRate);
    void BuildAvailableAntennasList();
    void ApplyDeviceSettings();
    void ApplyReceiverSettings();
    void ApplyDisplaySettings();
    void ApplyAudioSettings();
    void AnnounceOptions();
    void AnnounceAudioSettings();
    void AnnounceDisplayOptions();
    void AnnounceAuxDisplaySettings();

    // --- display router, receivers of the path ---
    void BindDisplayRouter() override;
    void UnbindDisplayRouter() override;
    void DisplayRouter_SelectedSourceChanged();
    // Null when all of the path's identifiers are in use.
    IRadioDeviceController* AddVirtualReceiver() override;
    // Throws std::invalid_argument "Must be a virtual receiver" for anything else.
    void RemoveVirtualReceiver(IRadioDeviceController* vrx) override;
    bool HasSecondaryDevice(int32_t deviceIndex) override;
    // Throws std::logic_error "Secondary device should be null" while one exists.
    IRadioDeviceController* AddSecondaryDevice() override;
    void RemoveSecondaryDevice() override;
    // Throws std::logic_error "Primary device is null" on a primary path.
    void OnPrimaryDevicePropertyChanged(const std::string& propertyName) override;
    void OpenAllVirtualReceivers();
    void StartAllVirtualReceivers();
    void StopAllVirtualReceivers();
    void CloseAllVirtualReceivers();
    size_t VirtualReceiverCount() const { return _childVrxControllers.size(); }
    void RequestNewVrx() override { onRequestNewVrx_.Raise(); }
    void RequestDisableBandFraming() override { onRequestDisableBandFraming_.Raise(); }
    void RequestBandFraming(const std::string& bandName) override { onRequestBandFraming_.Raise(bandName); }

    // --- engine callbacks ---
    void OnMainDisplayFftReady(std::span<const uint8_t> bins) override;
    void OnAuxDisplayFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnReceiverAudioFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnReceiverMpxFftReady(uint64_t id, std::span<const uint8_t> bins) override;
    void OnPowerMeasurementReady(uint64_t id, float smeterValue, float powerMeasurement, float snr) override;
    void OnOverloadReady(uint64_t id, bool overload) override;
    void OnHdrModeReady(uint64_t id, bool hdrMode) override;
    void OnDeviceIqReady(std::span<const float> samples) override;
    void OnDeviceParamsChanged(veltrix::DeviceParamsChangedType type) override;
    void OnWfmStereoChange(uint64_t id, bool wfmStereo) override;
    void OnGainReady(uint64_t id, float gain, uint32_t ifgr) override;
    void OnReceiverAudioReady(uint64_t id, std::span<const float> audio, bool squelchMuted) override;
    void OnPlaybackStatsReady(uint64_t id, uint64_t totalTimeSeconds, uint64_t currentTimeSeconds,
                              bool stopPlayback) override;
    void OnReceiverRdsConstellationReady(uint64_t id, std::span<const float> points) override;
    void OnReceiverRdsUpdateReady(uint64_t id, veltrix::RdsUpdateType updateType, uint16_t piCode,
                                  const std::string& ps, const std::string& radioText, const std::string& pty,
                                  bool isAText) override;
    void OnDeviceDisconnectedReady(uint32_t reason) override;
    void OnReceiverSamOffsetReady(uint64_t id, float offset) override;
    void OnDeviceRemoteInformationReady(uint32_t currentUsersCount, uint32_t currentUserQueuePosition,
                                        uint32_t ethernetLinkSpeed, int32_t wifiRssi) override;
    void OnDeviceNetworkStatisticsReady(uint64_t bitrate, uint32_t rtt) override;

    // --- properties, expanded from the one table ---
#define RDC_GETTER_OVERRIDE_RW override
#define RDC_GETTER_OVERRIDE_RO override
#define RDC_GETTER_OVERRIDE_CLASS
#define RDC_SETTER_OVERRIDE_RW override
#define RDC_SETTER_OVERRIDE_RO
#define RDC_SETTER_OVERRIDE_CLASS
#define RDC_MODEL_GETTER(Type, Name, Access)         \
    Type Name() const RDC_GETTER_OVERRIDE_##Access { \
        return _device.Name();                       \
    }
#define RDC_FIELD_GETTER(Type, Name, Access)         \
    Type Name() const RDC_GETTER_OVERRIDE_##Access { \
        return Name##_;                              \
    }
#define RDC_Model_Notify(Type, Name, Access) \
    RDC_MODEL_GETTER(Type, Name, Access)     \
    void Set##Name(Type value) RDC_SETTER_OVERRIDE_##Access;
#define RDC_Model_Forward(Type, Name, Access) RDC_Model_Notify(Type, Name, Access)
#define RDC_Model_Special(Type, Name, Access) RDC_Model_Notify(Type, Name, Access)
#define RDC_Model_Plain(Type, Name, Access) RDC_Model_Notify(Type, Name, Access)
#define RDC_Model_Read(Type, Name, Access) Type Name() const RDC_GETTER_OVERRIDE_##Access;
#define RDC_Controller_Notify(Type, Name, Access) \
    RDC_FIELD_GETTER(Type, Name, Access)          \
    void Set##Name(Type value) RDC_SETTER_OVERRIDE_##Access;
#define RDC_Controller_Special(Type, Name, Access)  \
    Type Name() const RDC_GETTER_OVERRIDE_##Access; \
    void Set##Name(Type value) RDC_SETTER_OVERRIDE_##Access;
#define RDC_Controller_Plain(Type, Name, Access)              \
    RDC_FIELD_GETTER(Type, Name, Access)                      \
    void Set##Name(Type value) RDC_SETTER_OVERRIDE_##Access { \
        Name##_ = std::move(value);                           \
    }
#define RDC_Controller_Read(Type, Name, Access) RDC_FIELD_GETTER(Type, Name, Access)
#define RDC_PROPERTY(Type, Name, Kind, Access, Holder, Operation) RDC_##Holder##_##Kind(Type, Name, Access)
    RADIO_DEVICE_CONTROLLER_PROPERTIES(RDC_PROPERTY)
#undef RDC_PROPERTY

private:
    void Notify(const char* propertyName) {
        propertyChanged_.Raise(this, propertyName);
    }
    // Runs the call later on this controller's thread; dropped when the controller goes first.
    void Post(std::function<void()> call);
    bool IsSelectedSource() const;

    // Steps of Start.
    struct PickedDevice {
        int32_t index = 0;
        AvailableDeviceModel entry;
    };
    void StartClosed(int32_t index);
    // Asks the pane's picker for a recording; the answer (nothing when cancelled) comes later on
    // this controller's thread, and a Start meanwhile does nothing.
    void AskForIqFile(std::function<void(std::optional<std::string>)> answered);
    // Start of a stopped recording: asks again, resumes the same one, opens another.
    void RestartStoppedFile();
    bool FileDeviceOpen() const;
    void StartWithFile(PickedDevice picked);
    void OpenPicked(const PickedDevice& picked);
    void StartDevice();
    void InstallCallbacks();
    // The stored display widths again, after a start.
    void SendDisplayWidths();
    // The view (offset, zoom, its scale) and the widths to the engine at the end of a start.
    void SendDisplayView();
    static uint32_t WholePixels(double width);
    void HandleOpenFailure(const AvailableDeviceModel& entry, Backend::OpenResult result);
    // The message of a recording that did not open: the generic text, then the file and the
    // engine's reason; also written to standard error.
    std::string RecordingOpenFailureMessage(const std::string& path, Backend::OpenResult result);
    // What to tell the user about a remote server that did not prove who it is: where its key goes.
    std::string UntrustedServerMessage(Backend::OpenResult result);
    std::string NetworkNotice();
    void CloseEngineObjects();
    void CloseRemoteSession();

    void OnCenterFrequencyChanged();
    void TellSecondaryDevice();
    void ForgetSecondaryDevice();
    void OnExclusiveControlChanged();

    Backend& _backend;
    RadioDeviceModel _device;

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
    // Calls of the ViewOffset setter (a pane's display reporting its window counts, equal or not).
    uint64_t viewOffsetCalls_ = 0;
    TuningRefusedDelegate onTuningRefused_;

#define RDC_FIELD_Notify(Type, Name) Type Name##_{};
#define RDC_FIELD_Special(Type, Name) Type Name##_{};
#define RDC_FIELD_Plain(Type, Name) Type Name##_{};
#define RDC_FIELD_Read(Type, Name) Type Name##_{};
#define RDC_FIELD_Forward(Type, Name)
#define RDC_FIELD_Model(Kind, Type, Name)
#define RDC_FIELD_Controller(Kind, Type, Name) RDC_FIELD_##Kind(Type, Name)
#define RDC_FIELD(Type, Name, Kind, Access, Holder, Operation) RDC_FIELD_##Holder(Kind, Type, Name)
    RADIO_DEVICE_CONTROLLER_PROPERTIES(RDC_FIELD)
#undef RDC_FIELD

    bool _displayPrescaleEnabled = false;
    bool _deviceStateLoaded = false;
    std::string _deviceIdentifier;
    uint64_t& _deviceHandle = DeviceHandle_;
    uint64_t _receiverHandle = 0;
    // A Start that waits for the file dialog or the version query; a second one does nothing.
    bool startPending_ = false;
    // Set while a start nobody watches runs: no file dialog is raised.
    bool unattended_ = false;
    // The recording the last open played: a Start on it asks which one to play next, while a
    // recording chosen since (or set by a caller) plays without a second question.
    std::string playedIqFile_;
    // Taken by the next Start: the recording to play instead of asking for one.
    std::string nextIqFile_;
    // Repeat has been set (by the user, a start, or the stored receiver state): each Start keeps it.
    bool repeatChosen_ = false;
    // While a start reads the device back, the band is not known yet: nothing is refused aloud.
    bool readingDeviceBack_ = false;
    std::string _openedType;

    std::vector<Backend::Callback> callbacks_;
    enum CallbackSlot {
        MainFft,
        AuxFft,
        AudioFft,
        ParamsChanged,
        DeviceIq,
        Disconnected,
        RemoteInformation,
        NetworkStatistics,
        PowerMeasurement,
        Overload,
        GainChanged,
        HdrStatus,
        WfmStereo,
        ReceiverAudio,
        PlaybackStatus,
        MpxFft,
        RdsUpdate,
        RdsConstellation,
        SamOffset,
    };

    IRadioDeviceController* _primaryDevice;
    std::unique_ptr<RadioDeviceController> _secondaryDevice;
    std::vector<std::unique_ptr<VirtualReceiverController>> _childVrxControllers;
    IDisplayRouterController* _displayRouterController;
    ModuleController* _moduleController;
    IAudioAgcProfilesController* _audioAgcProfilesController;
    VrxIdentifierHelper _vrxIdentifiers;
    IAudioAgcProfilesController::AudioAgcProfileChangedDelegate::Token profileToken_ = 0;

    // Work the engine's threads and the thread pool post here; a child, so it lives on this
    // controller's thread and goes with it.
    veltrix::native::QtCallQueue* posted_;
    // How a device-list refresh on the thread pool finds this controller again, if it still lives.
    struct RefreshLink {
        std::mutex guard;
        RadioDeviceController* owner = nullptr;
    };
    std::shared_ptr<RefreshLink> refreshLink_;
    IDisplayRouterController::SelectedSourceChangedDelegate::Token routerToken_ = 0;
    VersionCheckSettings versionCheck_;
    ReceiverSettings<RadioDeviceModel> _receiverSettings{_backend, _device, *this,
                                                         _audioAgcProfilesController, ActiveNotches_};

    uint64_t SettingsDeviceHandle() const override {
        return _deviceHandle;
    }
    uint64_t SettingsReceiverHandle() const override {
        return _receiverHandle;
    }
    bool SettingsStarted() const override {
        return Started_;
    }
    void SettingsNotify(const char* propertyName) override {
        Notify(propertyName);
    }
    void SettingsCursorType(FilterCursorType cursor) override {
        SetCursorType(cursor);
    }
    void SettingsSelectionFilterOffset(int32_t offset) override {
        SelectionFilterOffset_ = offset;
    }
};
