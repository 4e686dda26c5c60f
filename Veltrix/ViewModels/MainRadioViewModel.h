#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Veltrix.Shared/Event.h"
#include "Veltrix.Shared/FilterPreset.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/ViewModels/Command.h"
#include "Veltrix/ViewModels/IApplicationShell.h"
#include "Veltrix/ViewModels/IqFilePicker.h"
#include "Veltrix/ViewModels/ObservableObject.h"

namespace veltrix {
class ICoreRadioBackend;
}
class DeviceDockFactory;
class MainWindowViewModel;
class IModuleController;
class IGlobalSettingsProvider;
class IColourPaletteController;
class RadioDeviceController;
class VirtualReceiverController;

// The pane's properties that read one controller value and write it back through the controller's
// setter of the same surface (which compares, applies, stores and notifies; a virtual receiver
// keeps its inert copy of a device-level value). After a write that changed something the pane
// raises the names listed, in order.
//
// X(QtType, PaneName, ControllerName, "Names raised after a write")
// clang-format off
#define MAIN_RADIO_FORWARDED_PROPERTIES(X) \
    X(quint64, DeviceTunedFrequency, DeviceTunedFrequency, "DeviceTunedFrequency") \
    X(bool, TuningStepEnabled, TuningStepEnabled, "") \
    X(bool, TuningStepSnapEnabled, TuningStepSnapEnabled, "") \
    X(uint, FilterBandwidth, FilterBandwidth, "FilterBandwidth") \
    X(int, CwShiftFrequencyOffset, CwShiftFrequencyOffset, "") \
    X(uint, AmLowCutFrequency, AmLowCutFrequency, "") \
    X(uint, SsbLowCutFrequency, SsbLowCutFrequency, "") \
    X(uint, NfmLowCutFrequency, NfmLowCutFrequency, "") \
    X(uint, WfmLowCutFrequency, WfmLowCutFrequency, "") \
    X(uint, WfmHighCutFrequency, WfmHighCutFrequency, "") \
    X(bool, WfmStereoEnable, WfmStereoEnable, "") \
    X(bool, RdsDecoderEnable, RdsDecoderEnable, "") \
    X(int, WfmDeemphasisMode, WfmDeemphasisMode, "") \
    X(bool, AgcEnabled, AgcEnabled, "AgcEnabled AgcAvailable AgcAvailableAndEnabled") \
    X(float, AgcThreshold, AgcRefLevel, "AgcThreshold") \
    X(bool, SquelchEnabled, SquelchEnabled, "SquelchEnabledAndStarted") \
    X(float, SquelchThreshold, SquelchThreshold, "") \
    X(bool, NoiseReductionEnable, NoiseReductionEnable, "") \
    X(bool, WidebandNoiseBlankerEnable, WidebandNoiseBlankerEnable, "") \
    X(uint, WidebandNoiseBlankerThreshold, WidebandNoiseBlankerThreshold, "") \
    X(bool, AudioMuteEnabled, AudioMuteEnabled, "") \
    X(bool, AudioFilterEnabled, AudioFilterEnabled, "") \
    X(bool, AudioLimitersEnabled, AudioLimitersEnabled, "") \
    X(uint, MeasurementDisplayIndex, MeasurementDisplayIndex, "SMeterIsVisible MeasurementIsVisible") \
    X(bool, ShowFileControls, ShowFileControls, "") \
    X(QString, IQFilename, IQFilename, "IQFilename") \
    X(double, DeviceSampleRate, DeviceSampleRate, "DeviceSampleRate") \
    X(quint64, DeviceCenterFrequency, DeviceCenterFrequency, "DeviceCenterFrequency") \
    X(bool, DeviceAgcEnable, DeviceAgcEnable, "DeviceAgcEnable") \
    X(uint, IfGr, IfGr, "IfGr IfGain") \
    X(uint, IfAgcAttack, IfAgcAttack, "IfAgcAttack") \
    X(uint, IfAgcDecay, IfAgcDecay, "IfAgcDecay") \
    X(uint, IfAgcDecayDelay, IfAgcDecayDelay, "IfAgcDecayDelay") \
    X(uint, IfAgcDecayThreshold, IfAgcDecayThreshold, "IfAgcDecayThreshold") \
    X(uint, LnaState, LnaState, "LnaState") \
    X(int, SetPoint, SetPoint, "SetPoint") \
    X(bool, BiasTEnabled, BiasTEnabled, "BiasTEnabled") \
    X(bool, RepeatEnabled, RepeatEnabled, "RepeatEnabled") \
    X(bool, DabNotchEnabled, DabNotchEnabled, "DabNotchEnabled") \
    X(bool, RfNotchEnabled, RfNotchEnabled, "RfNotchEnabled") \
    X(bool, RefClkOutputEnabled, RefClkOutputEnabled, "RefClkOutputEnabled") \
    X(bool, DiversityEnabled, DiversityEnabled, "DiversityEnabled") \
    X(int, DisplayTopLevel, DisplayTopLevel, "") \
    X(int, DisplayBottomLevel, DisplayBottomLevel, "") \
    X(uint, DisplaySpectrumAveraging, DisplaySpectrumAveraging, "") \
    X(uint, DisplayWaterfallAveraging, DisplayWaterfallAveraging, "") \
    X(uint, DisplayWaterfallGain, DisplayWaterfallGain, "") \
    X(uint, DisplayWaterfallContrast, DisplayWaterfallContrast, "") \
    X(QString, WaterfallPaletteKey, WaterfallPaletteKey, "WaterfallPaletteKey") \
    X(QString, SpectrumGradientKey, SpectrumGradientKey, "SpectrumGradientKey") \
    X(qint64, ViewOffset, ViewOffset, "ViewOffset") \
    X(uint, ViewZoom, ViewZoom, "ViewZoom ZoomPercentage") \
    X(float, ViewScale, ViewScale, "ViewScale") \
    X(double, MainDisplayWidth, MainDisplayWidth, "SMeterIsVisible MeasurementIsVisible") \
    X(double, DisplaySpectrumViewHeight, DisplaySpectrumViewHeight, "DisplaySpectrumViewHeight") \
    X(bool, TouchControlsEnabled, TouchControlsEnabled, "TouchControlsEnabled") \
    X(bool, StatsEnabled, StatsEnabled, "StatsEnabled") \
    X(bool, PeakDetectionEnable, PeakDetectionEnable, "PeakDetectionEnable") \
    X(bool, FrequencyTicks, FrequencyTicks, "FrequencyTicks") \
    X(bool, FillSpectrum, FillSpectrum, "FillSpectrum") \
    X(uint, PeakDetectionThreshold, PeakDetectionThreshold, "PeakDetectionThreshold") \
    X(bool, DigitsSwapped, DigitsSwapped, \
      "DigitsSwapped OverlayCanvasFlowDirection SMeterIsVisible MeasurementIsVisible MeasureHorizontalAlignment") \
    X(bool, FrequencyExpanderOpen, FrequencyExpanderOpen, "FrequencyExpanderOpen") \
    X(bool, ControlExpanderOpen, ControlExpanderOpen, "ControlExpanderOpen") \
    X(bool, AgcExpanderOpen, AgcExpanderOpen, "AgcExpanderOpen") \
    X(bool, AudioExpanderOpen, AudioExpanderOpen, "AudioExpanderOpen") \
    X(bool, BandsExpanderOpen, BandsExpanderOpen, "BandsExpanderOpen") \
    X(bool, OptionsExpanderOpen, OptionsExpanderOpen, "OptionsExpanderOpen") \
    X(bool, DeviceExpanderOpen, DeviceExpanderOpen, "DeviceExpanderOpen") \
    X(bool, SidebarIsVisible, SidebarIsVisible, "SidebarIsVisible")

// Read-only projections of one controller value. X(QtType, PaneName, ControllerName)
#define MAIN_RADIO_READ_PROPERTIES(X) \
    X(double, TuningStep, TuningStep) \
    X(int, Demodulator, Demodulator) \
    X(QStringList, AvailableDemodulators, AvailableDemodulators) \
    X(bool, WfmStereoStatus, WfmStereoStatus) \
    X(QString, StationIdentifier, StationIdentifier) \
    X(bool, SupportsWidebandNoiseBlanker, SupportsWidebandNoiseBlanker) \
    X(QStringList, AudioDevices, AudioDevices) \
    X(int, PowerMeasurementMode, PowerMeasurementMode) \
    X(float, PowerMeasurementValue, PowerMeasurementValue) \
    X(float, SNR, SNR) \
    X(bool, Started, Started) \
    X(bool, Opened, Opened) \
    X(bool, RefreshDevicesComplete, RefreshDevicesComplete) \
    X(bool, SupportsDeviceSelection, SupportsDeviceSelection) \
    X(bool, SupportsSettingsMenu, SupportsSettingsMenu) \
    X(bool, SupportsMultipleVrx, SupportsMultipleVrx) \
    X(bool, HaveExclusiveControl, HaveExclusiveControl) \
    X(bool, SupportsStreamSeeking, SupportsStreamSeeking) \
    X(quint64, TotalTimeSeconds, TotalTimeSeconds) \
    X(quint64, CurrentTimeSeconds, CurrentTimeSeconds) \
    X(bool, SupportsZeroIfMode, SupportsZeroIfMode) \
    X(bool, SupportsPpmCorrection, SupportsPpmCorrection) \
    X(bool, HasMultipleAntennas, HasMultipleAntennas) \
    X(QStringList, AvailableAntennas, AvailableAntennas) \
    X(uint, LnaStateMin, LnaStateMin) \
    X(uint, LnaStateMax, LnaStateMax) \
    X(int, SetPointMin, SetPointMin) \
    X(int, SetPointMax, SetPointMax) \
    X(float, Gain, Gain) \
    X(bool, HdrModeActive, HdrModeActive) \
    X(bool, HasBiasT, HasBiasT) \
    X(bool, HasRfNotch, HasRfNotch) \
    X(bool, HasDabNotch, HasDabNotch) \
    X(bool, HasRefClkOutput, HasRefClkOutput) \
    X(bool, SupportsDiversity, SupportsDiversity) \
    X(bool, SupportsFullIQ, SupportsFullIQ) \
    X(bool, CanSetDisplayFftSize, CanSetDisplayFftSize) \
    X(uint, DisplayFftSize, DisplayFftSize) \
    X(int, DisplayFftWindow, DisplayFftWindow) \
    X(uint, DisplayFftRateMin, DisplayFftRateMin) \
    X(uint, DisplayFftRateMax, DisplayFftRateMax) \
    X(int, CursorType, CursorType) \
    X(bool, DisplayBandFrameEnabled, DisplayBandFrameEnabled) \
    X(quint64, DisplayBandFrameStart, DisplayBandFrameStart) \
    X(quint64, DisplayBandFrameEnd, DisplayBandFrameEnd) \
    X(QString, DisplayBandFrameLabel, DisplayBandFrameLabel) \
    X(bool, SupportsAuxSpectrum, SupportsAuxSpectrum) \
    X(bool, SupportsNetworkStatistics, SupportsNetworkStatistics) \
    X(bool, SupportsRemoteInformation, SupportsRemoteInformation) \
    X(quint64, NetworkBitrate, NetworkBitrate) \
    X(uint, NetworkRtt, NetworkRtt) \
    X(uint, RemoteUsersCount, RemoteUsersCount) \
    X(uint, RemoteUserQueuePosition, RemoteUserQueuePosition) \
    X(uint, RemoteEthernetLinkSpeed, RemoteEthernetLinkSpeed) \
    X(int, RemoteWifiRssi, RemoteWifiRssi)

// Values of the pane's own with a hand-written setter. X(QtType, Name)
#define MAIN_RADIO_OWN_PROPERTIES(X) \
    X(int, SelectedDeviceIndex) \
    X(int, SampleRateIndex) \
    X(int, FftSizeIndex) \
    X(int, FftWindowIndex) \
    X(int, WaterfallPaletteIndex) \
    X(int, SpectrumGradientIndex) \
    X(int, DemodulatorIndex) \
    X(int, StepSizeIndex) \
    X(int, FilterType) \
    X(int, AudioAgcProfileIndex) \
    X(int, WfmDeemphasisIndex) \
    X(int, AudioRoutingModeIndex) \
    X(int, PowerMeasurementModeIndex) \
    X(bool, CanSetDecimation) \
    X(QString, FilterSizeItem) \
    X(uint, AudioVolumePercent) \
    X(int, AudioDeviceIndex) \
    X(bool, IsActiveAudioDisplaySource) \
    X(QVariant, DevicePpmCorrection) \
    X(QString, SelectedAntenna) \
    X(uint, DisplayFftRate) \
    X(quint64, VirtualCenterFrequency) \
    X(double, VirtualSampleRate)

// Derived or fixed values without a setter. X(QtType, Name)
#define MAIN_RADIO_DERIVED_PROPERTIES(X) \
    X(QString, Id) \
    X(QString, Title) \
    X(QStringList, AvailableStepSizes) \
    X(QStringList, AvailableFilterSizes) \
    X(QStringList, WfmDeemphasisModes) \
    X(QStringList, AvailableAudioAgcProfiles) \
    X(QStringList, AudioRoutingModes) \
    X(QStringList, AvailableSampleRates) \
    X(QVariantList, AvailableFftSizes) \
    X(QStringList, AvailableFftWindows) \
    X(QStringList, AvailableWaterfallPalettes) \
    X(QStringList, AvailableSpectrumGradients) \
    X(QVariantList, AvailableDevices) \
    X(bool, PpmCalibrationPending) \
    X(bool, TuningStepAvailableAndEnabled) \
    X(bool, DemodulatorIsSam) \
    X(bool, RdsAvailable) \
    X(bool, AgcAvailable) \
    X(bool, AgcAvailableAndEnabled) \
    X(float, AgcThresholdMin) \
    X(float, AgcThresholdMax) \
    X(bool, SquelchEnabledAndStarted) \
    X(bool, NoiseReductionAvailable) \
    X(QString, AudioDeviceToolTip) \
    X(QString, PowerMeasurementText) \
    X(QString, SNRText) \
    X(float, SMeterValue) \
    X(bool, SMeterIsVisible) \
    X(bool, MeasurementIsVisible) \
    X(int, MeasureHorizontalAlignment) \
    X(int, OverlayCanvasFlowDirection) \
    X(bool, IsMainReceiver) \
    X(bool, ShowDeviceControls) \
    X(bool, SupportsMultipleVrxAndStarted) \
    X(bool, CanSetSampleRate) \
    X(bool, CanSetAntennaInput) \
    X(uint, IfGain) \
    X(uint, IfGainReductionMin) \
    X(uint, IfGainReductionMax) \
    X(uint, IfAgcAttackMin) \
    X(uint, IfAgcAttackMax) \
    X(uint, IfAgcDecayMin) \
    X(uint, IfAgcDecayMax) \
    X(uint, IfAgcDecayDelayMin) \
    X(uint, IfAgcDecayDelayMax) \
    X(uint, IfAgcDecayThresholdMin) \
    X(uint, IfAgcDecayThresholdMax) \
    X(QString, GainText) \
    X(bool, OverloadActive) \
    X(bool, CanSetDisplayFftRate) \
    X(QString, ZoomPercentage) \
    X(bool, SpectrumIsVisible) \
    X(bool, WaterfallIsVisible) \
    X(bool, ShowSidebarDeviceControls) \
    X(QString, NetworkBitrateFormatted) \
    X(QString, NetworkBitrateUnit) \
    X(QString, NetworkRttFormatted)

// The pane's commands, made once in the constructor (OnCloseCommand is one object shared by all
// panes). X(Name)
#define MAIN_RADIO_COMMANDS(X) \
    X(ZoomInCommand) \
    X(ZoomOutCommand) \
    X(StartButtonCommand) \
    X(RefreshDeviceListCommand) \
    X(AddVrxCommand) \
    X(ToggleSpectrumVisibilityCommand) \
    X(TriggerPpmCalibrationCommand) \
    X(ServerListEditorCommand) \
    X(AboutDialogCommand) \
    X(GlobalSettingsCommand) \
    X(OnCloseCommand) \
    X(ModuleMenuCommand)
// clang-format on

#define MRV_Q_PROPERTY_RW(Type, Name, ...) \
    Q_PROPERTY(Type Name READ Name WRITE Set##Name NOTIFY Name##Changed)
#define MRV_Q_PROPERTY_RO(Type, Name, ...) Q_PROPERTY(Type Name READ Name NOTIFY Name##Changed)
#define MRV_Q_PROPERTY_COMMAND(Name) Q_PROPERTY(Command* Name READ Name CONSTANT)
#define MRV_SIGNAL(Type, Name, ...) void Name##Changed();

// The view model of one receiver pane: what the pane shows and offers (choice tables and their
// indexes, filter presets, calibration, commands) over exactly one controller, to which every
// setting is written. Each controller notice is repeated under its own name, then the names
// derived from it. Lives on the user-interface thread; only the display rows pass through on the
// engine's thread.
class MainRadioViewModel : public ObservableObject, public IReceiverPaneBinding {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock factory and the receiver panes")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix")
    Q_CLASSINFO("Dockable", "true")

    MAIN_RADIO_FORWARDED_PROPERTIES(MRV_Q_PROPERTY_RW)
    MAIN_RADIO_READ_PROPERTIES(MRV_Q_PROPERTY_RO)
    MAIN_RADIO_OWN_PROPERTIES(MRV_Q_PROPERTY_RW)
    MAIN_RADIO_DERIVED_PROPERTIES(MRV_Q_PROPERTY_RO)
    MAIN_RADIO_COMMANDS(MRV_Q_PROPERTY_COMMAND)
    Q_PROPERTY(QVariantList MainRadioMenuItems READ MainRadioMenuItems NOTIFY MainRadioMenuItemsChanged)
    Q_PROPERTY(QObject* MainWindowViewModel READ MainWindowViewModelObject CONSTANT)
    Q_PROPERTY(QObject* BandControlViewModelInst READ BandControlViewModelInst WRITE
                   SetBandControlViewModelInst NOTIFY BandControlViewModelInstChanged)
    Q_PROPERTY(QObject* FrequencyViewModelInst READ FrequencyViewModelInst WRITE SetFrequencyViewModelInst
                   NOTIFY FrequencyViewModelInstChanged)
    // Notch editing on the pane's spectrum (the tool bar's notch toggle).
    Q_PROPERTY(
        bool NotchEditEnabled READ NotchEditEnabled WRITE SetNotchEditEnabled NOTIFY NotchEditEnabledChanged)
    Q_PROPERTY(uint SelectedNotch READ SelectedNotch WRITE SetSelectedNotch NOTIFY SelectedNotchChanged)

public:
    // The process-wide services a pane listens to. Process() takes the singletons; tests pass
    // their own.
    struct Services {
        IModuleController* moduleHost = nullptr;
        IGlobalSettingsProvider* globalSettings = nullptr;
        IColourPaletteController* palettes = nullptr;
        static Services Process();
    };

    // One display row, a byte per pixel column, valid for the call; raised on the engine's thread.
    using RowEvent = Event<std::span<const uint8_t>>;

    explicit MainRadioViewModel(Services services, QObject* parent = nullptr);
    MainRadioViewModel() : MainRadioViewModel(Services::Process()) {}
    // The services the pane was made with; the side bar's view models take the same.
    const Services& ProcessServices() const { return services_; }
    ~MainRadioViewModel() override;
    MainRadioViewModel(const MainRadioViewModel&) = delete;
    MainRadioViewModel& operator=(const MainRadioViewModel&) = delete;

    // --- references the creator sets, in this order ---
    veltrix::ICoreRadioBackend* Backend() const { return backend_; }
    void SetBackend(veltrix::ICoreRadioBackend* value) { backend_ = value; }
    DeviceDockFactory* DockFactory() const { return dockFactory_; }
    void SetDockFactory(DeviceDockFactory* value) { dockFactory_ = value; }
    IRadioDeviceController* RadioDeviceController() const { return controller_; }
    IRadioDeviceController* Controller() const { return controller_; }
    // A different controller is bound at once; the same one again does nothing.
    void SetRadioDeviceController(IRadioDeviceController* value);
    ::MainWindowViewModel* MainWindowViewModel() const { return mainWindow_; }
    QObject* MainWindowViewModelObject() const;
    void SetMainWindowViewModel(::MainWindowViewModel* value);
    MainRadioViewModel* VirtualReceiverOwner() const { return owner_; }
    void SetVirtualReceiverOwner(MainRadioViewModel* value) { owner_ = value; }
    void SetIqFilePicker(std::shared_ptr<IqFilePicker> picker) { picker_ = std::move(picker); }
    const std::shared_ptr<IqFilePicker>& IqFilePickerInUse() const { return picker_; }
    // The application the panes' menus and dialogs go to (one per process); null leaves them idle.
    static void SetApplicationShell(IApplicationShell* shell);
    const std::vector<IApplicationShell::NativeMenuItem>& NativeMenuItems() const { return nativeMenuItems_; }
    void SetId(const QString& id) { id_ = id; }
    void SetTitle(const QString& title) { title_ = title; }

    void UpdateRadioDeviceController();

    // --- events ---
    RowEvent& OnMainFftAvailable() { return onMainFftAvailable_; }
    RowEvent& OnAuxFftAvailable() { return onAuxFftAvailable_; }
    RowEvent& OnAudioFftAvailable() { return onAudioFftAvailable_; }
    // The auxiliary spectrum reaches its panel through the display router; a pane only relays
    // rows handed to it here.
    void OnMainDisplayFftReady(std::span<const uint8_t> bins);
    void OnAuxDisplayFftReady(std::span<const uint8_t> bins);

    // --- properties ---
#define MRV_DECLARE_RW(Type, Name, ...) \
    Type Name() const;                  \
    void Set##Name(const Type& value);
#define MRV_DECLARE_RO(Type, Name, ...) Type Name() const;
    MAIN_RADIO_FORWARDED_PROPERTIES(MRV_DECLARE_RW)
    MAIN_RADIO_READ_PROPERTIES(MRV_DECLARE_RO)
    MAIN_RADIO_OWN_PROPERTIES(MRV_DECLARE_RW)
    MAIN_RADIO_DERIVED_PROPERTIES(MRV_DECLARE_RO)
#undef MRV_DECLARE_RO
#undef MRV_DECLARE_RW
#define MRV_DECLARE_COMMAND(Name) Command* Name() const;
    MAIN_RADIO_COMMANDS(MRV_DECLARE_COMMAND)
#undef MRV_DECLARE_COMMAND
    QVariantList MainRadioMenuItems() const {
        return menuItems_;
    }
    QObject* BandControlViewModelInst() const {
        return bandControl_;
    }
    void SetBandControlViewModelInst(QObject* value);
    QObject* FrequencyViewModelInst() const {
        return frequencyControl_;
    }
    void SetFrequencyViewModelInst(QObject* value);

    // --- choice tables and mappings ---
    int SampleRateToIndex(double rate) const;
    double IndexToSampleRate(int index) const;
    static int FftSizeToIndex(uint32_t size);
    static int FftWindowToIndex(int window) {
        return window;
    }
    static int StepSizeToIndex(double step);
    static double IndexToStepSize(int index);
    static int AudioAgcProfileToIndex(AudioAgcProfileType profile);
    static AudioAgcProfileType AgcAudioIndexToProfile(int index);
    static int AudioRoutingModeToIndex(AudioRoutingMode mode);
    static AudioRoutingMode IndexToAudioRoutingMode(int index);
    static int DeemphasisTimeConstantToIndex(WfmDeemphasisTimeConstant constant);
    static WfmDeemphasisTimeConstant IndexToDeemphasisTimeConstant(int index);
    static int PowerMeasurementModeToIndex(::PowerMeasurementMode mode);
    static ::PowerMeasurementMode PowerMeasurementModeIndexToEnum(int index);
    static ::Demodulator IndexToDemodulator(int index);
    static int DemodulatorToIndex(::Demodulator demodulator) {
        return static_cast<int>(demodulator) - 1;
    }
    static double GetTuningStepForDemod(::Demodulator demodulator);
    static QString CustomFilterBandwidthToString(uint32_t width);
    QString AntennaIndexToString(uint32_t index) const;
    uint32_t AntennaStringToIndex(const QString& name) const;
    int WaterfallPaletteKeyToIndex(const QString& key) const;
    int SpectrumGradientKeyToIndex(const QString& key) const;

    // --- operations ---
    void Start();
    void RefreshDeviceList();
    // The stored server list changed: the device list is refreshed now, or as soon as the device
    // path is stopped (a refresh closes the device), keeping the chosen entry.
    void ServerListSaved();
    // Continues asynchronously while the file picker is open.
    void DeviceIndexChanged();
    void ZoomIn();
    void ZoomOut();
    void ToggleSpectrumVisibility();
    void UpdateFilterType();
    void CenterFrequencyDragged(uint64_t centre);
    void SetSampleRate(double rate);
    void TriggerPpmCalibration();
    // The calibration timer's tick; tests call it by hand after stretching the interval.
    void PpmCalibrationTimer_Tick();
    void SetPpmCalibrationInterval(std::chrono::milliseconds interval) {
        calibrationInterval_ = interval;
    }
    void MessageBox(const QString& title, const QString& text, const QString& okText);
    void LoginBox(bool authenticationFailure);
    void Close();
    // The dock item's close hook: true when the pane may go. Throws std::logic_error "Virtual
    // receivers must have an owner" for an additional-receiver pane without one.
    bool OnClose() override;
    // Takes a pane this one made out of the layout.
    void VirtualReceiverClosed(DockNode* dockable);

    // --- notches of the pane's receiver, as the spectrum places them ---
    // A notch's place on the spectrum: its offset from the display's centre frequency (the
    // receiver keeps it as an offset from the tuned frequency) and its width.
    struct DisplayedNotch {
        int64_t offset = 0;
        uint32_t width = 0;
    };
    static constexpr uint32_t NewNotchBandwidth = 100;
    bool NotchEditEnabled() const {
        return notchEditEnabled_;
    }
    void SetNotchEditEnabled(bool value);
    uint SelectedNotch() const {
        return selectedNotch_;
    }
    void SetSelectedNotch(uint value);
    std::map<uint32_t, DisplayedNotch> DisplayedNotches() const;
    // Offsets from the display's centre frequency, as the spectrum raises them.
    bool InsertNotchAt(int64_t displayOffset);
    void RemoveNotch(uint32_t id);
    void MoveNotch(uint32_t id, int64_t displayOffset);
    void SetNotchBandwidth(uint32_t id, uint32_t width);

    // "Open IQ File…": asks for a recording and plays it, whatever device was selected.
    void OpenIqFile();
    // The list entry of the IQ file player; -1 without one.
    int FileDeviceIndex() const;
    // The recording the file picker offers first: the one open now, else the last one played.
    QString LastIqFile() const;
    Command* OpenIqFileCommand() const {
        return openIqFileCommand_;
    }

    // The additional-receiver and second-tuner panes this pane made.
    void AddVirtualReceiver();
    void RemoveChildVirtualReceivers() override;
    void AddSecondaryDevice();
    void RemoveSecondaryDevice();

    // --- what the shutdown sequence needs ---
    void CloseController() override;
    std::optional<std::string> PrimaryApplicationState() override;

signals:
    MAIN_RADIO_FORWARDED_PROPERTIES(MRV_SIGNAL)
    MAIN_RADIO_READ_PROPERTIES(MRV_SIGNAL)
    MAIN_RADIO_OWN_PROPERTIES(MRV_SIGNAL)
    MAIN_RADIO_DERIVED_PROPERTIES(MRV_SIGNAL)
    void MainRadioMenuItemsChanged();
    void BandControlViewModelInstChanged();
    void FrequencyViewModelInstChanged();
    // A zoom level the view hands to its spectrum (0..15).
    void OnZoomChanged(int zoom);
    void NotchEditEnabledChanged();
    void SelectedNotchChanged();
    // The notches, or where the spectrum shows them, changed.
    void NotchesChanged();

private:
    bool IsDevicePath() const;
    ::RadioDeviceController* DevicePath() const;
    ::VirtualReceiverController* VirtualReceiver() const;
    // The device path itself, or the path a virtual receiver runs on.
    ::RadioDeviceController* DeviceOrParent() const;
    bool DeviceStarted() const;
    bool IsMainPane() const;
    // A pane over the second device path.
    bool IsSecondaryPane() const;

    std::shared_ptr<MainRadioViewModel> MakeChildPane(IRadioDeviceController* controller);
    // Into the layout under the pane's own id and title.
    void PlacePane(const std::shared_ptr<MainRadioViewModel>& pane, bool canClose);
    // Asks the main window to show the layout again.
    void LayoutChanged();
    // Lets go of the controller (and has the panes made here do the same) before it is destroyed.
    void DetachController();
    void UnsubscribeServices();
    void ForgetChildPane(MainRadioViewModel* pane);

    void Subscribe();
    void Unsubscribe();
    void RadioDeviceController_PropertyChanged(const std::string& name);
    void ControlPanelPropertyChanged(const std::string& name);
    void AudioPanelPropertyChanged(const std::string& name);
    void OptionsPanelPropertyChanged(const std::string& name);
    void RadioDeviceController_OnRequestIqFileDialog(
        const IRadioDeviceController::IqFileDialogCompletion& done);
    void RadioDeviceController_OnSamOffsetAvailable(float offset);
    void RadioDeviceController_OnOpenFailure(const std::string& message);
    void RadioDeviceController_OnAuthenticationRequired(bool failed);
    void RadioDeviceController_OnDeviceDisconnected(const std::string& message);
    // The module host's requests; the pane's menus answer them.
    void ModuleController_OnRequestAddToMenu(const std::string& text);
    void ModuleController_OnRequestRemoveFromMenu(const std::string& text);
    void ModuleController_OnRequestToClose();
    void ModuleController_OnRequestChangeDevice(int32_t index);
    void BuildMenus();
    void UpdateNativeMenu();
    void ModuleMenu(const QString& text);
    static void OnCloseClick();
    void ShowOverlay(QObject* overlay);
    void HideOverlay();
    QFuture<QString> OpenIQFileDialogAsync();
    // The entry of the device the last start opened (0 when it is no longer listed).
    int LastUsedDeviceIndex() const;
    // The entry a refresh lands on: the one chosen before it when it is still listed, else the
    // device used last.
    int DeviceIndexAfterRefresh() const;
    void RefreshWhenIdle();
    // The controller's stored receiver state (mode, filter, step) shown before any start.
    void ShowStoredReceiverState();

    void InitControlPanel();
    void InitControlPanelFilters();
    FilterPreset* PresetOf(::Demodulator demodulator);
    void UpdateDemodulator(int index);
    void UpdateTuningStep(int index);
    void UpdateFilterSizeItem(const QString& text);
    void UpdateFilterPresets(uint32_t width);
    void UpdateCustomFilterBandwidths(const CustomFilterBandwidths& map);
    void UpdateCustomFilterBandwidth(::Demodulator demodulator, uint32_t width);
    void UpdateRadioFilterBandwidth(uint32_t width);
    void UpdateFftSize(int index);
    void UpdateFftWindow(int window);
    void UpdateWaterfallPalette(int index);
    void UpdateSpectrumGradient(int index);
    void SetReportSamOffset(bool enable);
    void PpmCalibrationComplete();
    void PpmCalibrationAborted();
    uint64_t CalibrationTunedFrequency() const;

    Services services_;
    veltrix::ICoreRadioBackend* backend_ = nullptr;
    DeviceDockFactory* dockFactory_ = nullptr;
    IRadioDeviceController* controller_ = nullptr;
    ::MainWindowViewModel* mainWindow_ = nullptr;
    MainRadioViewModel* owner_ = nullptr;
    std::shared_ptr<IqFilePicker> picker_;
    QString id_;
    QString title_;
    QPointer<QObject> bandControl_;
    QPointer<QObject> frequencyControl_;
    QVariantList menuItems_;
    std::vector<IApplicationShell::NativeMenuItem> nativeMenuItems_;
    bool menusBuilt_ = false;
    Command* openIqFileCommand_ = nullptr;
    bool notchEditEnabled_ = false;
    uint selectedNotch_ = 0;
    // A device selected without asking for its recording (the last one used, selected at start).
    bool selectingWithoutPicker_ = false;
    // The user name of the last login tried from this pane, offered again by the next login box.
    QString lastLoginUsername_;
    // The entry chosen when the pane started a refresh (display name, source kind); none when the
    // refresh came from elsewhere.
    std::optional<std::pair<std::string, std::string>> keptDevice_;
    // A refresh asked for while the device played or a refresh ran.
    bool refreshWhenIdle_ = false;

    RowEvent onMainFftAvailable_;
    RowEvent onAuxFftAvailable_;
    RowEvent onAudioFftAvailable_;

    // Subscriptions, undone in the destructor: the controller, the module host and the global
    // settings outlive an additional-receiver pane.
    struct ControllerTokens {
        uint64_t mainFft = 0, audioFft = 0, iqDialog = 0, newVrx = 0, samOffset = 0, property = 0,
                 openFailure = 0, authentication = 0, disconnected = 0, tuningRefused = 0;
    } controllerTokens_;
    IRadioDeviceController* subscribedController_ = nullptr;
    uint64_t addToMenuToken_ = 0, removeFromMenuToken_ = 0, toCloseToken_ = 0, changeDeviceToken_ = 0;
    uint64_t globalSettingsToken_ = 0;

    // Pane-held values.
    int selectedDeviceIndex_ = 0;
    int sampleRateIndex_ = 5;
    int fftSizeIndex_ = 6;
    int fftWindowIndex_ = 0;
    int waterfallPaletteIndex_ = 2;
    int spectrumGradientIndex_ = 0;
    int spectrumVisibility_ = 1;
    int filterType_ = 2;
    int demodulatorIndex_ = 0;
    int stepSizeIndex_ = 6;
    double stepSizeValue_ = 1000;
    int audioAgcProfileIndex_ = 0;
    int wfmDeemphasisIndex_ = 0;
    int audioRoutingIndex_ = 0;
    int powerMeasurementModeIndex_ = 0;
    bool canSetDecimation_ = false;
    QString filterSizeItem_;
    QStringList availableFilterSizes_;
    std::map<::Demodulator, FilterPreset> filterPresets_;

    // Calibration.
    bool ppmCalibrationPending_ = false;
    int ppmCalibrationCounter_ = 0;
    int ppmCalibrationTimerEvents_ = 0;
    double ppmCalibrationSamOffset_ = 0;
    double ppmCalibrationPreviousSamOffset_ = 0;
    std::unique_ptr<QTimer> ppmCalibrationTimer_;
    std::chrono::milliseconds calibrationInterval_{1000};

    std::vector<QPointer<MainRadioViewModel>> childVrxPanes_;
    // Shared with the layout node that shows it.
    std::shared_ptr<MainRadioViewModel> secondaryPane_;

#define MRV_COMMAND_FIELD(Name) Command* Name##_ = nullptr;
    MAIN_RADIO_COMMANDS(MRV_COMMAND_FIELD)
#undef MRV_COMMAND_FIELD
};
