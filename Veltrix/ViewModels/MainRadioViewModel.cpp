// The receiver pane: its construction, the controller it is bound to and the relay of that
// controller's notifications. The rest of the pane lives in the MainRadioViewModel*.cpp siblings.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModelShared.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

using namespace main_radio_shared;

// One shell serves every pane. The dialog commands load the pointer when they run, so a shell set
// after the panes were made still reaches them, and null turns those commands into no-ops.
void MainRadioViewModel::SetApplicationShell(IApplicationShell* shell) {
    applicationShell.store(shell);
}

MainRadioViewModel::Services MainRadioViewModel::Services::Process() {
    return {&ModuleControllerSingleton::Instance(), &GlobalSettingsProviderSingleton::Instance(),
            &ColourPaletteControllerSingleton::Instance()};
}

// Makes the commands, then the control panel's state, and subscribes to the services last. No
// controller exists yet at this point; the creator hands it over through SetRadioDeviceController,
// which does the binding. Either service pointer may be null and is then left out.
MainRadioViewModel::MainRadioViewModel(Services services, QObject* parent)
    : ObservableObject(parent), services_(services) {
    ZoomInCommand_ = new Command([this](const QVariant&) { ZoomIn(); }, this);
    ZoomOutCommand_ = new Command([this](const QVariant&) { ZoomOut(); }, this);
    StartButtonCommand_ = new Command([this](const QVariant&) { Start(); }, this);
    RefreshDeviceListCommand_ = new Command([this](const QVariant&) { RefreshDeviceList(); }, this);
    AddVrxCommand_ = new Command([this](const QVariant&) { AddVirtualReceiver(); }, this);
    ToggleSpectrumVisibilityCommand_ =
        new Command([this](const QVariant&) { ToggleSpectrumVisibility(); }, this);
    TriggerPpmCalibrationCommand_ = new Command([this](const QVariant&) { TriggerPpmCalibration(); }, this);
    ServerListEditorCommand_ = new Command(
        [](const QVariant&) {
            // Loaded once into a local, so the null test and the call see the same pointer even if
            // the shell is replaced in between.
            if (auto* shell = applicationShell.load()) {
                shell->OpenServerListDialog();
            }
        },
        this);
    AboutDialogCommand_ = new Command(
        [](const QVariant&) {
            if (auto* shell = applicationShell.load()) {
                shell->OpenAboutDialog();
            }
        },
        this);
    GlobalSettingsCommand_ = new Command(
        [](const QVariant&) {
            if (auto* shell = applicationShell.load()) {
                shell->OpenGlobalSettingsDialog();
            }
        },
        this);
    // Made once, with the first pane, and given no parent. A pane as parent would delete the
    // command along with itself while other panes still hold the pointer.
    static Command* const onClose = new Command([](const QVariant&) { OnCloseClick(); });
    OnCloseCommand_ = onClose;
    // The one command here that uses its parameter: the text of the chosen module menu entry.
    ModuleMenuCommand_ = new Command([this](const QVariant& text) { ModuleMenu(text.toString()); }, this);
    openIqFileCommand_ = new Command([this](const QVariant&) { OpenIqFile(); }, this);

    InitControlPanel();

    if (services_.moduleHost) {
        auto& host = *services_.moduleHost;
        // Each token is kept in a field because Unsubscribe needs it later. The lambdas capture
        // this, so a subscription must not outlive the pane.
        addToMenuToken_ = host.OnRequestAddToMenu().Subscribe(
            [this](const std::string& text) { ModuleController_OnRequestAddToMenu(text); });
        removeFromMenuToken_ = host.OnRequestRemoveFromMenu().Subscribe(
            [this](const std::string& text) { ModuleController_OnRequestRemoveFromMenu(text); });
        toCloseToken_ = host.OnRequestToClose().Subscribe([this] { ModuleController_OnRequestToClose(); });
        changeDeviceToken_ = host.OnRequestChangeDevice().Subscribe(
            [this](int32_t index) { ModuleController_OnRequestChangeDevice(index); });
    }
    if (services_.globalSettings) {
        // A changed global setting is repeated under its own name, which serves pane properties of
        // the same name such as ShowSidebarDeviceControls.
        globalSettingsToken_ = services_.globalSettings->PropertyChanged().Subscribe(
            [this](IGlobalSettingsProvider*, const std::string& name) { RaisePropertyChanged(name); });
    }
}

MainRadioViewModel::~MainRadioViewModel() {
    // The timer may not have been made, hence the test. It is stopped before the controller is let
    // go, so no tick can find the pane without one.
    if (ppmCalibrationTimer_) {
        ppmCalibrationTimer_->stop();
    }
    // The panes this one made may outlive it in the layout; their controllers go with this
    // pane's controller.
    DetachController();
}

// Mirrors the subscriptions of the constructor: a service that was null there is null here too and
// is skipped.
void MainRadioViewModel::UnsubscribeServices() {
    if (services_.moduleHost) {
        auto& host = *services_.moduleHost;
        host.OnRequestAddToMenu().Unsubscribe(addToMenuToken_);
        host.OnRequestRemoveFromMenu().Unsubscribe(removeFromMenuToken_);
        host.OnRequestToClose().Unsubscribe(toCloseToken_);
        host.OnRequestChangeDevice().Unsubscribe(changeDeviceToken_);
    }
    if (services_.globalSettings) {
        services_.globalSettings->PropertyChanged().Unsubscribe(globalSettingsToken_);
    }
    // Clearing both pointers makes a second call do nothing. ProcessServices() also returns nulls
    // from here on.
    services_ = {};
}

// --- kind of pane ---

::RadioDeviceController* MainRadioViewModel::DevicePath() const {
    return dynamic_cast<::RadioDeviceController*>(controller_);
}

::VirtualReceiverController* MainRadioViewModel::VirtualReceiver() const {
    return dynamic_cast<::VirtualReceiverController*>(controller_);
}

// The kind of pane is not stored but worked out by a cast on each call, so it follows a change of
// controller. Without a controller the cast gives null and the answer is false.
bool MainRadioViewModel::IsDevicePath() const {
    return DevicePath() != nullptr;
}

::RadioDeviceController* MainRadioViewModel::DeviceOrParent() const {
    if (auto* device = DevicePath()) {
        return device;
    }
    // A virtual receiver has no device of its own, so device-level work goes to its parent's path.
    // Null comes back only when the controller is neither kind or is not set.
    if (auto* vrx = VirtualReceiver()) {
        return &vrx->ParentDevice();
    }
    return nullptr;
}

bool MainRadioViewModel::DeviceStarted() const {
    // A virtual receiver reports its parent's state.
    return controller_ && controller_->Started();
}

// True for the first device path alone: a virtual receiver fails the cast, a second tuner fails
// the second test.
bool MainRadioViewModel::IsMainPane() const {
    auto* device = DevicePath();
    return device && !device->IsSecondaryDevice();
}

// --- references ---

QObject* MainRadioViewModel::MainWindowViewModelObject() const {
    return mainWindow_;
}

void MainRadioViewModel::SetMainWindowViewModel(::MainWindowViewModel* value) {
    mainWindow_ = value;
}

void MainRadioViewModel::SetBandControlViewModelInst(QObject* value) {
    if (bandControl_ != value) {
        bandControl_ = value;
        emit BandControlViewModelInstChanged();
    }
}

void MainRadioViewModel::SetFrequencyViewModelInst(QObject* value) {
    if (frequencyControl_ != value) {
        frequencyControl_ = value;
        emit FrequencyViewModelInstChanged();
    }
}

void MainRadioViewModel::SetRadioDeviceController(IRadioDeviceController* value) {
    if (controller_ == value) {
        return;
    }
    // The field changes before the rebinding, so the old controller is now known only through
    // subscribedController_. It must still be alive here, since Unsubscribe calls into it.
    controller_ = value;
    UpdateRadioDeviceController();
}

// Writes one getter per entry of MAIN_RADIO_COMMANDS; ZoomInCommand, for example, becomes a
// function returning ZoomInCommand_. The IQ file command is not in that list and has its getter in
// the class.
#define MRV_DEFINE_COMMAND(Name)                \
    Command* MainRadioViewModel::Name() const { \
        return Name##_;                         \
    }
MAIN_RADIO_COMMANDS(MRV_DEFINE_COMMAND)
#undef MRV_DEFINE_COMMAND

// --- binding ---

void MainRadioViewModel::Subscribe() {
    // Needs a controller and tokens that are already released: the assignments below overwrite
    // them, and a lost token leaves a subscription that can no longer be undone.
    auto& c = *controller_;
    auto& t = controllerTokens_;
    // The row is handed on as a span, without a copy, so a subscriber that needs the bytes after
    // the call has to copy them itself.
    t.mainFft = c.OnMainFftAvailable().Subscribe([this](std::span<const uint8_t> bins) {
        if (onMainFftAvailable_.HasSubscribers()) {
            onMainFftAvailable_.Raise(bins);
        }
    });
    t.audioFft = c.OnAudioFftAvailable().Subscribe([this](std::span<const uint8_t> bins) {
        if (onAudioFftAvailable_.HasSubscribers()) {
            onAudioFftAvailable_.Raise(bins);
        }
    });
    t.iqDialog = c.OnRequestIqFileDialog().Subscribe(
        [this](const IRadioDeviceController::IqFileDialogCompletion& done) {
            RadioDeviceController_OnRequestIqFileDialog(done);
        });
    // The request is honoured on a device path only; a pane over a virtual receiver ignores it, so
    // receivers are not stacked on receivers.
    t.newVrx = c.OnRequestNewVrx().Subscribe([this] {
        if (IsDevicePath()) {
            AddVirtualReceiver();
        }
    });
    t.samOffset = c.OnSamOffsetAvailable().Subscribe(
        [this](float offset) { RadioDeviceController_OnSamOffsetAvailable(offset); });
    t.property = c.PropertyChanged().Subscribe([this](IRadioDeviceController*, const std::string& name) {
        RadioDeviceController_PropertyChanged(name);
    });
    t.openFailure = c.OnOpenFailure().Subscribe(
        [this](const std::string& message) { RadioDeviceController_OnOpenFailure(message); });
    t.authentication = c.OnAuthenticationRequired().Subscribe(
        [this](bool failed) { RadioDeviceController_OnAuthenticationRequired(failed); });
    t.disconnected = c.OnDeviceDisconnected().Subscribe(
        [this](const std::string& message) { RadioDeviceController_OnDeviceDisconnected(message); });
    // OnTuningRefused is reached through the concrete device class, not the interface. For a
    // virtual receiver the cast fails and the token stays 0.
    if (auto* device = dynamic_cast<::RadioDeviceController*>(controller_)) {
        t.tuningRefused = device->OnTuningRefused().Subscribe([this](const std::string& message) {
            MessageBox(QStringLiteral("Out of Range"), QString::fromStdString(message),
                       QStringLiteral("Dismiss"));
        });
    }
    // Remembers whose tokens these are, because controller_ may already point to the next
    // controller when they are given back.
    subscribedController_ = controller_;
}

// Gives the tokens back to the controller that issued them, not to the current one. With nothing
// subscribed it returns at once, so repeated calls are harmless.
void MainRadioViewModel::Unsubscribe() {
    if (!subscribedController_) {
        return;
    }
    auto& c = *subscribedController_;
    auto& t = controllerTokens_;
    c.OnMainFftAvailable().Unsubscribe(t.mainFft);
    c.OnAudioFftAvailable().Unsubscribe(t.audioFft);
    c.OnRequestIqFileDialog().Unsubscribe(t.iqDialog);
    c.OnRequestNewVrx().Unsubscribe(t.newVrx);
    c.OnSamOffsetAvailable().Unsubscribe(t.samOffset);
    c.PropertyChanged().Unsubscribe(t.property);
    c.OnOpenFailure().Unsubscribe(t.openFailure);
    c.OnAuthenticationRequired().Unsubscribe(t.authentication);
    c.OnDeviceDisconnected().Unsubscribe(t.disconnected);
    // The same cast as in Subscribe, so the refusal token is returned exactly where one was taken.
    if (auto* device = dynamic_cast<::RadioDeviceController*>(&c)) {
        device->OnTuningRefused().Unsubscribe(t.tuningRefused);
    }
    // Zeroed together with the pointer, so stale tokens cannot be mistaken for live ones.
    t = {};
    subscribedController_ = nullptr;
}

// Binds the pane to controller_. It may run again for the same controller: the old subscriptions
// go first, so no notice arrives twice.
void MainRadioViewModel::UpdateRadioDeviceController() {
    if (!controller_) {
        return;
    }
    // A replaced controller stops reaching the pane; a pane listens to one controller at a time.
    Unsubscribe();
    Subscribe();
    // The rate goes from the pane's index to the controller, not the other way. Subscribe has
    // already run, so a notice this causes is relayed like any later one.
    SetDeviceSampleRate(IndexToSampleRate(SampleRateIndex()));
    powerMeasurementModeIndex_ = PowerMeasurementModeToIndex(controller_->PowerMeasurementMode());
    // A main pane passes this test and the next one, a second tuner only this one, and a virtual
    // receiver neither.
    if (IsDevicePath()) {
        ShowStoredReceiverState();
    }
    if (IsMainPane()) {
        // Menus and the device list belong to the main pane; other panes must not rebuild them.
        BuildMenus();
        RefreshDeviceList();
    }
}

void MainRadioViewModel::OnMainDisplayFftReady(std::span<const uint8_t> bins) {
    if (onMainFftAvailable_.HasSubscribers()) {
        onMainFftAvailable_.Raise(bins);
    }
}

// The way auxiliary rows enter the pane: Subscribe connects the main and audio rows but no
// auxiliary ones.
void MainRadioViewModel::OnAuxDisplayFftReady(std::span<const uint8_t> bins) {
    if (onAuxFftAvailable_.HasSubscribers()) {
        onAuxFftAvailable_.Raise(bins);
    }
}

// Relays one controller notice. The name itself goes out first, then the pane's own fields are
// brought up to date and the names that depend on them follow. Some names are handled both here
// and in the panel functions at the end, so listeners must accept the same name more than once per
// notice.
void MainRadioViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    RaisePropertyChanged(name);
    auto& c = *controller_;
    // The notches keep their place beside the receiver; a closed device took them with it.
    if (name == "DeviceTunedFrequency" || name == "VirtualCenterFrequency" || name == "Started") {
        // 0 stands for no selection. An id the controller no longer lists is dropped before
        // NotchesChanged, so listeners do not meet a selection without its notch.
        if (selectedNotch_ != 0 && !c.ActiveNotches().contains(selectedNotch_)) {
            SetSelectedNotch(0);
        }
        // Raised even when the set of notches is the same, because their places move. A notch kept
        // at +1000 Hz from a tuned frequency 100000 Hz above the centre shows at +101000; tuning
        // 5000 Hz up moves it to +106000.
        emit NotchesChanged();
    }
    if (name == "DeviceSampleRate") {
        // Written to the field, not through the setter, since the value comes from the controller
        // and need not be sent back. The other index fields below follow the same rule.
        sampleRateIndex_ = SampleRateToIndex(c.DeviceSampleRate());
        RaisePropertyChanged("SampleRateIndex");
    } else if (name == "SupportsZeroIfMode") {
        RaisePropertyChanged("AvailableSampleRates");
    } else if (name == "ViewZoom") {
        RaisePropertyChanged("ZoomPercentage");
    } else if (name == "CursorType") {
        UpdateFilterType();
    } else if (name == "HaveExclusiveControl" || name == "CanSetDisplayFftSize") {
        RaisePropertyChanged("CanSetDisplayFftRate");
    } else if (name == "DisplayFftSize") {
        fftSizeIndex_ = FftSizeToIndex(c.DisplayFftSize());
        RaisePropertyChanged("FftSizeIndex");
    } else if (name == "DisplayFftWindow") {
        // The window's enum value is used as the list index directly, so the two orders must
        // match.
        fftWindowIndex_ = static_cast<int>(c.DisplayFftWindow());
        RaisePropertyChanged("FftWindowIndex");
    } else if (name == "SupportsMultipleVrx") {
        RaisePropertyChanged("SupportsMultipleVrxAndStarted");
    } else if (name == "PowerMeasurementMode") {
        powerMeasurementModeIndex_ = PowerMeasurementModeToIndex(c.PowerMeasurementMode());
        RaisePropertyChanged("PowerMeasurementModeIndex");
    } else if (name == "PowerMeasurementValue") {
        RaisePropertyChanged("PowerMeasurementText");
    } else if (name == "SNR") {
        RaisePropertyChanged("SNRText");
    } else if (name == "IfGr") {
        RaisePropertyChanged("IfGain");
    } else if (name == "Gain") {
        RaisePropertyChanged("GainText");
    } else if (name == "Started") {
        // One string holds several names, separated by spaces.
        RaisePropertyNames(
            "Started SquelchEnabledAndStarted TuningStepAvailableAndEnabled SupportsMultipleVrxAndStarted");
        // A stop may be what a postponed refresh was waiting for.
        RefreshWhenIdle();
    } else if (name == "NetworkBitrate") {
        RaisePropertyNames("NetworkBitrateFormatted NetworkBitrateUnit");
    } else if (name == "NetworkRtt") {
        RaisePropertyChanged("NetworkRttFormatted");
    } else if (name == "Demodulator") {
        RaisePropertyNames("RdsAvailable DemodulatorIsSam");
    } else if (name == "Devices") {
        // The pane's device list is the controller's: a refreshed list replaces its placeholder.
        RaisePropertyChanged("AvailableDevices");
    } else if (name == "RefreshDevicesComplete") {
        RaisePropertyChanged("RefreshDevicesComplete");
        // The notice comes at both ends of a refresh: true means the new list is ready, false that
        // the placeholder is showing.
        if (c.RefreshDevicesComplete()) {
            // The device the last start opened, its recording asked for only when Start is
            // pressed (no file dialog at program start).
            const int last = DeviceIndexAfterRefresh();
            // Cleared only after the index was worked out, because DeviceIndexAfterRefresh prefers
            // this kept entry. Left set, it would also steer a later refresh that this pane did
            // not start.
            keptDevice_.reset();
            // The flag must be up while the setter runs and down right after, so that a later
            // choice by the user can ask for a recording again.
            selectingWithoutPicker_ = true;
            SetSelectedDeviceIndex(last);
            selectingWithoutPicker_ = false;
            // Takes up a refresh that was asked for while this one was running.
            RefreshWhenIdle();
        } else {
            // The list now holds the refresh's placeholder entry.
            RaisePropertyChanged("AvailableDevices");
            // Entry 0 is the placeholder. The setter is bypassed, so showing it does not count as
            // choosing a device.
            selectedDeviceIndex_ = 0;
            RaisePropertyChanged("SelectedDeviceIndex");
        }
    }
    // The second row of "HaveExclusiveControl" in the relay table.
    if (name == "HaveExclusiveControl") {
        // Stands apart from the chain above, where an earlier branch has already taken this name.
        RaisePropertyNames("CanSetSampleRate CanSetAntennaInput");
    }
    // Each panel function receives every name and ignores those it does not know. They run last,
    // after the relay above.
    ControlPanelPropertyChanged(name);
    AudioPanelPropertyChanged(name);
    OptionsPanelPropertyChanged(name);
}

void MainRadioViewModel::ControlPanelPropertyChanged(const std::string& name) {
    auto& c = *controller_;
    if (name == "TuningStep") {
        // The controller's step in hertz is turned into a list position before the pane takes it
        // over.
        UpdateTuningStep(StepSizeToIndex(c.TuningStep()));
    } else if (name == "Demodulator") {
        // The index is the mode's enum value minus one, so value 1 selects entry 0. Noise
        // reduction is announced afterwards, once the pane has the new mode.
        UpdateDemodulator(DemodulatorToIndex(c.Demodulator()));
        RaisePropertyChanged("NoiseReductionAvailable");
    } else if (name == "FilterBandwidth") {
        UpdateFilterPresets(c.FilterBandwidth());
    } else if (name == "CustomFilterBandwidths") {
        UpdateCustomFilterBandwidths(c.CustomFilterBandwidths());
    } else if (name == "Started") {
        // Availability that depends on running or stopped is announced again here; two of these
        // names were already raised by the main relay.
        RaisePropertyNames(
            "AgcAvailable AgcAvailableAndEnabled TuningStepAvailableAndEnabled SquelchEnabledAndStarted");
    } else if (name == "TuningStepEnabled") {
        // Switching the step on or off also touches the snap setting, so both names go out.
        RaisePropertyNames("TuningStepAvailableAndEnabled TuningStepSnapEnabled");
    }
}

void MainRadioViewModel::AudioPanelPropertyChanged(const std::string& name) {
    auto& c = *controller_;
    // The three branches share one pattern: map the controller's enum to a list index, store it,
    // then raise the index's name. Storing comes first, so a listener that reads the index back
    // gets the new one.
    if (name == "WfmDeemphasisMode") {
        wfmDeemphasisIndex_ = DeemphasisTimeConstantToIndex(c.WfmDeemphasisMode());
        RaisePropertyChanged("WfmDeemphasisIndex");
    } else if (name == "SelectedAudioRoutingMode") {
        audioRoutingIndex_ = AudioRoutingModeToIndex(c.SelectedAudioRoutingMode());
        RaisePropertyChanged("AudioRoutingModeIndex");
    } else if (name == "AudioAgcProfile") {
        audioAgcProfileIndex_ = AudioAgcProfileToIndex(c.AudioAgcProfile());
        RaisePropertyChanged("AudioAgcProfileIndex");
    }
}

void MainRadioViewModel::OptionsPanelPropertyChanged(const std::string& name) {
    auto& c = *controller_;
    if (name == "DigitsSwapped") {
        // Swapping the digits mirrors the overlay, so its direction and the measurement's side
        // change together.
        RaisePropertyNames("OverlayCanvasFlowDirection MeasureHorizontalAlignment");
    } else if (name == "MeasurementDisplayIndex") {
        // Both names are raised because one setting decides which of the two readings is visible.
        RaisePropertyNames("SMeterIsVisible MeasurementIsVisible");
    } else if (name == "WaterfallPaletteKey") {
        // The controller stores a key, the pane shows a position in its palette list, so the key
        // is converted to Qt text and looked up.
        waterfallPaletteIndex_ = WaterfallPaletteKeyToIndex(ToQt<QString>(c.WaterfallPaletteKey()));
        RaisePropertyChanged("WaterfallPaletteIndex");
    } else if (name == "SpectrumGradientKey") {
        spectrumGradientIndex_ = SpectrumGradientKeyToIndex(ToQt<QString>(c.SpectrumGradientKey()));
        RaisePropertyChanged("SpectrumGradientIndex");
    }
}
