#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <QLocale>

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "Veltrix.Shared/ViewModels/LoginBoxViewModel.h"
#include "Veltrix.Shared/ViewModels/MessageBoxViewModel.h"
#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Controllers/VirtualReceiverController.h"
#include "Veltrix/Controllers/VrxIdentifierHelper.h"
#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

namespace {

struct SampleRateRow {
    double msps;
    const char* text;
};
constexpr SampleRateRow kSampleRates[] = {
    {0.0625, "62.5 kSPS"}, {0.125, "125 kSPS"}, {0.25, "250 kSPS"}, {0.5, "500 kSPS"},
    {1, "1 MSPS"},         {2, "2 MSPS"},       {5, "5 MSPS"},      {6, "6 MSPS"},
    {7, "7 MSPS"},         {8, "8 MSPS"},       {9, "9 MSPS"},      {10, "10 MSPS"},
};
constexpr int kAllRateCount = 12;
constexpr int kLowIfRateCount = 6;

constexpr uint32_t kFftSizes[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
constexpr const char* kFftWindows[] = {"Sin3", "Sin5", "Nuttall", "FlatTop", "Blackman"};

struct StepRow {
    const char* text;
    double hz;
};
const StepRow kSteps[] = {
    {"1Hz", 1},
    {"10Hz", 10},
    {"50Hz", 50},
    {"100Hz", 100},
    {"250Hz", 250},
    {"500Hz", 500},
    {"1kHz", 1000},
    {"2.5kHz", 2500},
    {"3.125kHz", 3125},
    {"5kHz", 5000},
    {"6.25kHz", 6250},
    {"7.5kHz", 7500},
    {"8.33kHz", 25000.0 / 3.0},
    {"9kHz", 9000},
    {"10kHz", 10000},
    {"12.5kHz", 12500},
    {"15kHz", 15000},
    {"20kHz", 20000},
    {"25kHz", 25000},
    {"50kHz", 50000},
    {"100kHz", 100000},
    {"200kHz", 200000},
};
constexpr int kStepCount = static_cast<int>(std::size(kSteps));

constexpr int kPpmCalibrationReports = 5;
constexpr int kPpmCalibrationTicks = 7;
constexpr uint32_t kIfGainReductionMin = 20;
constexpr uint32_t kIfGainReductionMax = 59;
constexpr double kMeasurementMinWidth = 620.0;
constexpr uint64_t kSMeterCorrectionFrom = 30'000'000;

QStringList Texts(const std::vector<std::string>& list) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& item : list) {
        texts << QString::fromStdString(item);
    }
    return texts;
}

template <typename Q, typename N>
Q ToQt(const N& value) {
    if constexpr (std::is_same_v<Q, QString>) {
        if constexpr (std::is_same_v<N, std::string>) {
            return QString::fromStdString(value);
        } else {
            return value ? QString::fromStdString(*value) : QString();
        }
    } else if constexpr (std::is_same_v<Q, QStringList>) {
        return Texts(value);
    } else {
        return static_cast<Q>(value);
    }
}

template <typename N, typename Q>
N FromQt(const Q& value) {
    if constexpr (std::is_same_v<N, std::string>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<N, settings_json::Text>) {
        return value.isNull() ? settings_json::Text{} : settings_json::Text{value.toStdString()};
    } else {
        return static_cast<N>(value);
    }
}

// Texts compare ordinally, a null text equal only to null.
bool Same(const QString& a, const QString& b) {
    return a.isNull() == b.isNull() && a == b;
}
template <typename T>
bool Same(const T& a, const T& b) {
    return a == b;
}

std::vector<FilterPreset>::size_type SlotOf(const FilterPreset& preset, const QString& text) {
    const auto& names = preset.FilterDisplayNames();
    const auto wanted = text.toStdString();
    return static_cast<std::vector<FilterPreset>::size_type>(std::find(names.begin(), names.end(), wanted) -
                                                             names.begin());
}

}  // namespace

namespace {
// One application per process; the shared Quit command has no pane to ask.
std::atomic<IApplicationShell*> applicationShell{nullptr};
}  // namespace

void MainRadioViewModel::SetApplicationShell(IApplicationShell* shell) {
    applicationShell.store(shell);
}

MainRadioViewModel::Services MainRadioViewModel::Services::Process() {
    return {&ModuleControllerSingleton::Instance(), &GlobalSettingsProviderSingleton::Instance(),
            &ColourPaletteControllerSingleton::Instance()};
}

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
    static Command* const onClose = new Command([](const QVariant&) { OnCloseClick(); });
    OnCloseCommand_ = onClose;
    ModuleMenuCommand_ = new Command([this](const QVariant& text) { ModuleMenu(text.toString()); }, this);
    openIqFileCommand_ = new Command([this](const QVariant&) { OpenIqFile(); }, this);

    InitControlPanel();

    if (services_.moduleHost) {
        auto& host = *services_.moduleHost;
        addToMenuToken_ = host.OnRequestAddToMenu().Subscribe(
            [this](const std::string& text) { ModuleController_OnRequestAddToMenu(text); });
        removeFromMenuToken_ = host.OnRequestRemoveFromMenu().Subscribe(
            [this](const std::string& text) { ModuleController_OnRequestRemoveFromMenu(text); });
        toCloseToken_ = host.OnRequestToClose().Subscribe([this] { ModuleController_OnRequestToClose(); });
        changeDeviceToken_ = host.OnRequestChangeDevice().Subscribe(
            [this](int32_t index) { ModuleController_OnRequestChangeDevice(index); });
    }
    if (services_.globalSettings) {
        globalSettingsToken_ = services_.globalSettings->PropertyChanged().Subscribe(
            [this](IGlobalSettingsProvider*, const std::string& name) { RaisePropertyChanged(name); });
    }
}

MainRadioViewModel::~MainRadioViewModel() {
    if (ppmCalibrationTimer_) {
        ppmCalibrationTimer_->stop();
    }
    // The panes this one made may outlive it in the layout; their controllers go with this
    // pane's controller.
    DetachController();
}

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
    services_ = {};
}

// --- kind of pane ---

::RadioDeviceController* MainRadioViewModel::DevicePath() const {
    return dynamic_cast<::RadioDeviceController*>(controller_);
}

::VirtualReceiverController* MainRadioViewModel::VirtualReceiver() const {
    return dynamic_cast<::VirtualReceiverController*>(controller_);
}

bool MainRadioViewModel::IsDevicePath() const {
    return DevicePath() != nullptr;
}

::RadioDeviceController* MainRadioViewModel::DeviceOrParent() const {
    if (auto* device = DevicePath()) {
        return device;
    }
    if (auto* vrx = VirtualReceiver()) {
        return &vrx->ParentDevice();
    }
    return nullptr;
}

bool MainRadioViewModel::DeviceStarted() const {
    // A virtual receiver reports its parent's state.
    return controller_ && controller_->Started();
}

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
    controller_ = value;
    UpdateRadioDeviceController();
}

#define MRV_DEFINE_COMMAND(Name)                \
    Command* MainRadioViewModel::Name() const { \
        return Name##_;                         \
    }
MAIN_RADIO_COMMANDS(MRV_DEFINE_COMMAND)
#undef MRV_DEFINE_COMMAND

// --- binding ---

void MainRadioViewModel::Subscribe() {
    auto& c = *controller_;
    auto& t = controllerTokens_;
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
    if (auto* device = dynamic_cast<::RadioDeviceController*>(controller_)) {
        t.tuningRefused = device->OnTuningRefused().Subscribe([this](const std::string& message) {
            MessageBox(QStringLiteral("Out of Range"), QString::fromStdString(message),
                       QStringLiteral("Dismiss"));
        });
    }
    subscribedController_ = controller_;
}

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
    if (auto* device = dynamic_cast<::RadioDeviceController*>(&c)) {
        device->OnTuningRefused().Unsubscribe(t.tuningRefused);
    }
    t = {};
    subscribedController_ = nullptr;
}

void MainRadioViewModel::UpdateRadioDeviceController() {
    if (!controller_) {
        return;
    }
    // A replaced controller stops reaching the pane; a pane listens to one controller at a time.
    Unsubscribe();
    Subscribe();
    SetDeviceSampleRate(IndexToSampleRate(SampleRateIndex()));
    powerMeasurementModeIndex_ = PowerMeasurementModeToIndex(controller_->PowerMeasurementMode());
    if (IsDevicePath()) {
        ShowStoredReceiverState();
    }
    if (IsMainPane()) {
        BuildMenus();
        RefreshDeviceList();
    }
}

void MainRadioViewModel::OnMainDisplayFftReady(std::span<const uint8_t> bins) {
    if (onMainFftAvailable_.HasSubscribers()) {
        onMainFftAvailable_.Raise(bins);
    }
}

void MainRadioViewModel::OnAuxDisplayFftReady(std::span<const uint8_t> bins) {
    if (onAuxFftAvailable_.HasSubscribers()) {
        onAuxFftAvailable_.Raise(bins);
    }
}

void MainRadioViewModel::RadioDeviceController_PropertyChanged(const std::string& name) {
    RaisePropertyChanged(name);
    auto& c = *controller_;
    // The notches keep their place beside the receiver; a closed device took them with it.
    if (name == "DeviceTunedFrequency" || name == "VirtualCenterFrequency" || name == "Started") {
        if (selectedNotch_ != 0 && !c.ActiveNotches().contains(selectedNotch_)) {
            SetSelectedNotch(0);
        }
        emit NotchesChanged();
    }
    if (name == "DeviceSampleRate") {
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
        RaisePropertyNames(
            "Started SquelchEnabledAndStarted TuningStepAvailableAndEnabled SupportsMultipleVrxAndStarted");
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
        if (c.RefreshDevicesComplete()) {
            // The device the last start opened, its recording asked for only when Start is
            // pressed (no file dialog at program start).
            const int last = DeviceIndexAfterRefresh();
            keptDevice_.reset();
            selectingWithoutPicker_ = true;
            SetSelectedDeviceIndex(last);
            selectingWithoutPicker_ = false;
            RefreshWhenIdle();
        } else {
            // The list now holds the refresh's placeholder entry.
            RaisePropertyChanged("AvailableDevices");
            selectedDeviceIndex_ = 0;
            RaisePropertyChanged("SelectedDeviceIndex");
        }
    }
    // The second row of "HaveExclusiveControl" in the relay table.
    if (name == "HaveExclusiveControl") {
        RaisePropertyNames("CanSetSampleRate CanSetAntennaInput");
    }
    ControlPanelPropertyChanged(name);
    AudioPanelPropertyChanged(name);
    OptionsPanelPropertyChanged(name);
}

void MainRadioViewModel::ControlPanelPropertyChanged(const std::string& name) {
    auto& c = *controller_;
    if (name == "TuningStep") {
        UpdateTuningStep(StepSizeToIndex(c.TuningStep()));
    } else if (name == "Demodulator") {
        UpdateDemodulator(DemodulatorToIndex(c.Demodulator()));
        RaisePropertyChanged("NoiseReductionAvailable");
    } else if (name == "FilterBandwidth") {
        UpdateFilterPresets(c.FilterBandwidth());
    } else if (name == "CustomFilterBandwidths") {
        UpdateCustomFilterBandwidths(c.CustomFilterBandwidths());
    } else if (name == "Started") {
        RaisePropertyNames(
            "AgcAvailable AgcAvailableAndEnabled TuningStepAvailableAndEnabled SquelchEnabledAndStarted");
    } else if (name == "TuningStepEnabled") {
        RaisePropertyNames("TuningStepAvailableAndEnabled TuningStepSnapEnabled");
    }
}

void MainRadioViewModel::AudioPanelPropertyChanged(const std::string& name) {
    auto& c = *controller_;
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
        RaisePropertyNames("OverlayCanvasFlowDirection MeasureHorizontalAlignment");
    } else if (name == "MeasurementDisplayIndex") {
        RaisePropertyNames("SMeterIsVisible MeasurementIsVisible");
    } else if (name == "WaterfallPaletteKey") {
        waterfallPaletteIndex_ = WaterfallPaletteKeyToIndex(ToQt<QString>(c.WaterfallPaletteKey()));
        RaisePropertyChanged("WaterfallPaletteIndex");
    } else if (name == "SpectrumGradientKey") {
        spectrumGradientIndex_ = SpectrumGradientKeyToIndex(ToQt<QString>(c.SpectrumGradientKey()));
        RaisePropertyChanged("SpectrumGradientIndex");
    }
}

// --- module host requests ---

namespace {
QVariantMap ToolBarItem(const QString& header, Command* command, const QVariant& parameter = {}) {
    return {{QStringLiteral("header"), header},
            {QStringLiteral("command"), QVariant::fromValue<QObject*>(command)},
            {QStringLiteral("parameter"), parameter},
            {QStringLiteral("separator"), header == QStringLiteral("-")}};
}
}  // namespace

void MainRadioViewModel::BuildMenus() {
    if (menusBuilt_) {
        return;
    }
    menusBuilt_ = true;
    // Module entries that came before the pane was bound stay where the module position puts them.
    QVariantList toolBar{ToolBarItem(QStringLiteral("Open IQ File…"), openIqFileCommand_),
                         ToolBarItem(QStringLiteral("Remote Devices"), ServerListEditorCommand_)};
    toolBar.append(menuItems_);
    toolBar.append(ToolBarItem(QStringLiteral("-"), nullptr));
    toolBar.append(ToolBarItem(QStringLiteral("Preferences"), GlobalSettingsCommand_));
    toolBar.append(ToolBarItem(QStringLiteral("-"), nullptr));
    toolBar.append(ToolBarItem(QStringLiteral("About Veltrix"), AboutDialogCommand_));
    menuItems_ = toolBar;

    std::vector<IApplicationShell::NativeMenuItem> native{
        {QStringLiteral("About Veltrix"), AboutDialogCommand_, {}, {}}};
    native.insert(native.end(), nativeMenuItems_.begin(), nativeMenuItems_.end());
    native.push_back({QStringLiteral("Remote Devices"), ServerListEditorCommand_, {}, {}});
    native.push_back({QStringLiteral("Preferences"), GlobalSettingsCommand_, {}, {}});
    native.push_back({QStringLiteral("Quit"), OnCloseCommand_, {}, QStringLiteral("Cmd+Q")});
    nativeMenuItems_ = std::move(native);
    emit MainRadioMenuItemsChanged();
    UpdateNativeMenu();
}

void MainRadioViewModel::UpdateNativeMenu() {
    // Only the main pane's list reaches the application menu: a second-tuner or added receiver
    // pane holds just the module entries, which would replace the whole menu.
    auto* shell = applicationShell.load();
    if (shell && IsMainPane()) {
        shell->SetNativeMenu(nativeMenuItems_);
    }
}

void MainRadioViewModel::ModuleController_OnRequestAddToMenu(const std::string& name) {
    // The four items below the module entries: separator, Preferences, separator, About.
    constexpr qsizetype kModuleMenuPosition = 4;
    const QString text = QString::fromStdString(name);
    const qsizetype position = menuItems_.isEmpty() ? 0 : menuItems_.size() - kModuleMenuPosition;
    menuItems_.insert(position, ToolBarItem(text, ModuleMenuCommand_, text));
    // "Open IQ File…" heads the tool bar's menu only; the native menu has "About Veltrix" there.
    constexpr qsizetype kToolBarOnlyItems = 1;
    const auto nativePosition = std::min(
        static_cast<size_t>(std::max<qsizetype>(position - kToolBarOnlyItems, 0)), nativeMenuItems_.size());
    nativeMenuItems_.insert(nativeMenuItems_.begin() + static_cast<std::ptrdiff_t>(nativePosition),
                            {text, ModuleMenuCommand_, text, {}});
    emit MainRadioMenuItemsChanged();
    UpdateNativeMenu();
}

void MainRadioViewModel::ModuleController_OnRequestRemoveFromMenu(const std::string& name) {
    const QString text = QString::fromStdString(name);
    const auto removed = menuItems_.removeIf([&](const QVariant& item) {
        return item.toMap().value(QStringLiteral("header")).toString() == text;
    });
    std::erase_if(nativeMenuItems_,
                  [&](const IApplicationShell::NativeMenuItem& item) { return item.header == text; });
    if (removed > 0) {
        emit MainRadioMenuItemsChanged();
    }
    UpdateNativeMenu();
}

void MainRadioViewModel::ModuleMenu(const QString& text) {
    auto* host = dynamic_cast<ModuleController*>(services_.moduleHost);
    if (!host) {
        return;
    }
    host->OpenMenu(text.toStdString(), [text](std::exception_ptr error) {
        if (!error) {
            return;
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            qWarning().noquote() << "The menu item" << text << "failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "The menu item" << text << "failed";
        }
    });
}

void MainRadioViewModel::OnCloseClick() {
    if (auto* shell = applicationShell.load()) {
        shell->Quit();
    }
}

void MainRadioViewModel::ModuleController_OnRequestToClose() {
    // The shutdown must not run inside the module's own call.
    QMetaObject::invokeMethod(
        this, [] { OnCloseClick(); }, Qt::QueuedConnection);
}

void MainRadioViewModel::ModuleController_OnRequestChangeDevice(int32_t index) {
    if (!IsMainPane() || !controller_) {
        return;
    }
    // A module's stored profile may name a device that is no longer listed.
    if (index < 0 || static_cast<size_t>(index) >= controller_->Devices().size()) {
        return;
    }
    if (index != SelectedDeviceIndex()) {
        if (DeviceStarted()) {
            // A started device path stops on a start request.
            controller_->Start(index);
        }
        SetSelectedDeviceIndex(index);
        controller_->Start(index);
    } else if (!DeviceStarted()) {
        controller_->Start(index);
    }
}

// --- overlays ---

void MainRadioViewModel::ShowOverlay(QObject* overlay) {
    QObject* previous = mainWindow_->OverlayViewModel();
    overlay->setParent(mainWindow_);
    mainWindow_->SetOverlayViewModel(overlay);
    mainWindow_->SetOverlayViewModelVisible(true);
    if (previous && previous != overlay && previous->parent() == mainWindow_) {
        previous->deleteLater();
    }
}

void MainRadioViewModel::HideOverlay() {
    if (mainWindow_) {
        mainWindow_->SetOverlayViewModelVisible(false);
    }
}

void MainRadioViewModel::MessageBox(const QString& title, const QString& text, const QString& okText) {
    if (!mainWindow_) {
        return;
    }
    auto* message = new MessageBoxViewModel(title, text, okText);
    connect(message, &MessageBoxViewModel::CloseRequested, this, [this] { HideOverlay(); });
    ShowOverlay(message);
}

void MainRadioViewModel::LoginBox(bool authenticationFailure) {
    if (!mainWindow_) {
        return;
    }
    auto* login = new LoginBoxViewModel();
    login->SetAuthenticationFailure(authenticationFailure);
    // A refused login asks again with the name as typed: usually only the password was wrong.
    login->SetLoginUsername(lastLoginUsername_);
    connect(login, &LoginBoxViewModel::CloseRequested, this, [this] { HideOverlay(); });
    connect(login, &LoginBoxViewModel::LoginRequested, this, [this, login] {
        if (login->LoginUsername().isEmpty() || login->LoginPassword().isEmpty() || !controller_) {
            return;
        }
        lastLoginUsername_ = login->LoginUsername();
        controller_->SetUserName(login->LoginUsername().toStdString());
        controller_->SetPassword(login->LoginPassword().toStdString());
        HideOverlay();
        controller_->Start(SelectedDeviceIndex());
    });
    ShowOverlay(login);
}

void MainRadioViewModel::RadioDeviceController_OnOpenFailure(const std::string& message) {
    MessageBox(QStringLiteral("Open Failed"), QString::fromStdString(message), QStringLiteral("Dismiss"));
}

void MainRadioViewModel::RadioDeviceController_OnDeviceDisconnected(const std::string& message) {
    MessageBox(QStringLiteral("Disconnect"), QString::fromStdString(message), QStringLiteral("Dismiss"));
}

void MainRadioViewModel::RadioDeviceController_OnAuthenticationRequired(bool failed) {
    LoginBox(failed);
}

// --- device selection and start ---

namespace {

void ReportPickerFailure(const std::exception& error) {
    qWarning().noquote() << "The IQ file picker did not open:" << error.what();
}

}  // namespace

QFuture<QString> MainRadioViewModel::OpenIQFileDialogAsync() {
    if (!picker_) {
        return QtFuture::makeReadyFuture(QString());
    }
    picker_->SuggestFile(LastIqFile());
    return picker_->OpenIQFileDialogAsync();
}

QString MainRadioViewModel::LastIqFile() const {
    if (!controller_) {
        return {};
    }
    if (!controller_->IQFilename().empty()) {
        return QString::fromStdString(controller_->IQFilename());
    }
    auto* device = DeviceOrParent();
    return device ? QString::fromStdString(device->Model().LastIqFilename().value_or("")) : QString();
}

int MainRadioViewModel::FileDeviceIndex() const {
    auto* device = DevicePath();
    if (!device) {
        return -1;
    }
    const auto devices = device->Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].Type() == std::optional<std::string>("FILE")) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MainRadioViewModel::LastUsedDeviceIndex() const {
    auto* device = DevicePath();
    if (!device || !IsMainPane()) {
        return 0;
    }
    const auto& last = device->Model().LastDeviceName();
    if (!last) {
        return 0;
    }
    const auto devices = device->Devices();
    for (size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].DisplayName() == last) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void MainRadioViewModel::OpenIqFile() {
    const int fileIndex = FileDeviceIndex();
    if (fileIndex < 0) {
        return;
    }
    OpenIQFileDialogAsync()
        .then(this,
              [this, fileIndex](const QString& path) {
                  auto* device = DevicePath();
                  if (path.isEmpty() || !device) {
                      return;
                  }
                  if (SelectedDeviceIndex() != fileIndex) {
                      selectingWithoutPicker_ = true;
                      SetSelectedDeviceIndex(fileIndex);
                      selectingWithoutPicker_ = false;
                  }
                  // A playing recording is replaced at once; a stopped one is let go and the new
                  // one opened. A file that cannot be read reports through the pane's open-failure
                  // message.
                  const bool playing = device->Started();
                  if (!playing) {
                      device->Close();
                  }
                  device->UpdateIqFileName(path.toStdString());
                  if (!playing && !device->StartPending()) {
                      device->Start(fileIndex);
                  }
              })
        .onFailed(this, [](const std::exception& error) { ReportPickerFailure(error); });
}

void MainRadioViewModel::RadioDeviceController_OnRequestIqFileDialog(
    const IRadioDeviceController::IqFileDialogCompletion& done) {
    OpenIQFileDialogAsync()
        .then(this,
              [done](const QString& path) {
                  if (path.isEmpty()) {
                      done(std::nullopt);
                  } else {
                      done(path.toStdString());
                  }
              })
        // A picker that could not open (its view in no window) chose nothing: the path must
        // hear so, or it waits for the answer for good and takes no further start.
        .onFailed(this, [done](const std::exception& error) {
            ReportPickerFailure(error);
            done(std::nullopt);
        });
}

void MainRadioViewModel::Start() {
    if (controller_) {
        controller_->Start(SelectedDeviceIndex());
    }
}

void MainRadioViewModel::RefreshDeviceList() {
    if (!controller_ || !controller_->RefreshDevicesComplete()) {
        return;
    }
    keptDevice_.reset();
    if (auto* device = DevicePath()) {
        const auto devices = device->Devices();
        const int index = SelectedDeviceIndex();
        if (index >= 0 && static_cast<size_t>(index) < devices.size()) {
            const auto& entry = devices[static_cast<size_t>(index)];
            keptDevice_.emplace(entry.DisplayName().value_or(""), entry.Type().value_or(""));
        }
    }
    controller_->RefreshDeviceList();
    SetSelectedDeviceIndex(0);
}

int MainRadioViewModel::DeviceIndexAfterRefresh() const {
    auto* device = DevicePath();
    if (device && keptDevice_) {
        const auto devices = device->Devices();
        for (size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].DisplayName().value_or("") == keptDevice_->first &&
                devices[i].Type().value_or("") == keptDevice_->second) {
                return static_cast<int>(i);
            }
        }
    }
    return LastUsedDeviceIndex();
}

void MainRadioViewModel::ServerListSaved() {
    if (!IsMainPane() || !DevicePath()) {
        return;
    }
    refreshWhenIdle_ = true;
    RefreshWhenIdle();
}

void MainRadioViewModel::RefreshWhenIdle() {
    auto* device = DevicePath();
    if (!refreshWhenIdle_ || !device || device->Started() || device->StartPending() ||
        !device->RefreshDevicesComplete()) {
        return;
    }
    refreshWhenIdle_ = false;
    // Not inside the controller's own notification: the refresh empties the list it is sending.
    QTimer::singleShot(0, this, [this] {
        auto* path = DevicePath();
        if (path && !path->Started() && !path->StartPending()) {
            RefreshDeviceList();
        } else {
            refreshWhenIdle_ = true;
        }
    });
}

void MainRadioViewModel::DeviceIndexChanged() {
    if (!controller_) {
        return;
    }
    RemoveChildVirtualReceivers();
    RemoveSecondaryDevice();
    controller_->Close();
    auto* device = DevicePath();
    if (!device) {
        return;
    }
    const auto devices = device->Devices();
    const int index = SelectedDeviceIndex();
    // An index beyond the list selects nothing: the device stays closed.
    if (index < 0 || static_cast<size_t>(index) >= devices.size()) {
        return;
    }
    if (device->HasSecondaryDevice(index)) {
        AddSecondaryDevice();
    }
    if (devices[static_cast<size_t>(index)].Type() == std::optional<std::string>("FILE")) {
        device->SetShowFileControls(true);
        if (selectingWithoutPicker_) {
            return;
        }
        QPointer<::RadioDeviceController> path(device);
        OpenIQFileDialogAsync()
            .then(this,
                  [path](const QString& chosen) {
                      // Chosen here, the recording plays with the next Start without a second
                      // question.
                      if (path && !chosen.isEmpty()) {
                          path->UpdateIqFileName(chosen.toStdString());
                      }
                  })
            .onFailed(this, [](const std::exception& error) { ReportPickerFailure(error); });
        return;
    }
    device->SetShowFileControls(false);
    if (!device->IQFilename().empty()) {
        device->SetIQFilename("");
        RaisePropertyChanged("IQFilename");
    }
}

// --- closing and the panes this pane made ---

void MainRadioViewModel::Close() {
    RemoveChildVirtualReceivers();
    if (!controller_) {
        return;
    }
    controller_->Close();
    if (IsDevicePath()) {
        controller_->SaveApplicationState();
    }
}

bool MainRadioViewModel::OnClose() {
    auto* vrx = VirtualReceiver();
    if (!vrx) {
        return true;
    }
    if (!owner_) {
        throw std::logic_error("Virtual receivers must have an owner");
    }
    // Removing the receiver destroys its controller: the pane lets go of it first.
    ::RadioDeviceController& parent = vrx->ParentDevice();
    MainRadioViewModel* owner = owner_;
    DetachController();
    parent.RemoveVirtualReceiver(vrx);
    if (DeviceDockFactory* factory = owner->DockFactory()) {
        factory->RemoveDockableById(id_.toStdString());
    }
    owner->ForgetChildPane(this);
    owner->LayoutChanged();
    return true;
}

void MainRadioViewModel::VirtualReceiverClosed(DockNode* dockable) {
    if (dockFactory_ && dockable) {
        dockFactory_->RemoveDockable(dockable);
        LayoutChanged();
    }
}

bool MainRadioViewModel::IsSecondaryPane() const {
    auto* device = DevicePath();
    return device && device->IsSecondaryDevice();
}

std::shared_ptr<MainRadioViewModel> MainRadioViewModel::MakeChildPane(IRadioDeviceController* controller) {
    auto pane = std::make_shared<MainRadioViewModel>(services_);
    pane->SetBackend(backend_);
    pane->SetDockFactory(dockFactory_);
    pane->SetIqFilePicker(picker_);
    pane->SetRadioDeviceController(controller);
    pane->SetMainWindowViewModel(mainWindow_);
    return pane;
}

void MainRadioViewModel::PlacePane(const std::shared_ptr<MainRadioViewModel>& pane, bool canClose) {
    if (!dockFactory_) {
        return;
    }
    auto* node = dockFactory_->Make<ReceiverPaneNode>();
    node->Binding = pane;
    dockFactory_->AddDockable(node, pane->Id().toStdString(), pane->Title().toStdString(), canClose);
    LayoutChanged();
}

void MainRadioViewModel::LayoutChanged() {
    if (!mainWindow_) {
        return;
    }
    // The request may come from a control inside the layout that the rebuild replaces: the new
    // layout is shown once that control's handler has returned.
    QPointer<::MainWindowViewModel> window = mainWindow_;
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window) {
                window->LayoutUpdated();
            }
        },
        Qt::QueuedConnection);
}

void MainRadioViewModel::DetachController() {
    for (const auto& child : childVrxPanes_) {
        if (child) {
            child->DetachController();
            child->owner_ = nullptr;
        }
    }
    childVrxPanes_.clear();
    if (secondaryPane_) {
        secondaryPane_->DetachController();
    }
    Unsubscribe();
    controller_ = nullptr;
    // A pane let go of stays in the layout until the layout goes, which may be after the module
    // host and the settings it listened to.
    UnsubscribeServices();
}

void MainRadioViewModel::ForgetChildPane(MainRadioViewModel* pane) {
    std::erase_if(childVrxPanes_,
                  [pane](const QPointer<MainRadioViewModel>& child) { return !child || child == pane; });
}

void MainRadioViewModel::AddVirtualReceiver() {
    if (VirtualReceiver()) {
        throw std::logic_error("Receiver must be main receiver");
    }
    auto* device = DevicePath();
    // Without a layout to hold it the receiver would run without a pane.
    if (!device || !dockFactory_) {
        return;
    }
    auto* vrx = dynamic_cast<::VirtualReceiverController*>(device->AddVirtualReceiver());
    if (!vrx) {
        return;
    }
    auto pane = MakeChildPane(vrx);
    pane->SetVirtualReceiverOwner(this);
    const bool secondary = IsSecondaryPane();
    const QString ownerId = secondary ? QStringLiteral("SecondarySP") : QStringLiteral("MainSP");
    const QString ownerTitle = secondary ? QStringLiteral("Secondary SP") : QStringLiteral("Primary SP");
    const QString name = QString::fromStdString(VrxIdentifierHelper::DisplayName(vrx->VrxId()));
    pane->SetTitle(QStringLiteral("%1 - %2").arg(ownerTitle, name));
    pane->SetId(QStringLiteral("VRX-%1-%2").arg(ownerId, name));
    childVrxPanes_.emplace_back(pane.get());
    PlacePane(pane, true);
    vrx->Start(-1);
}

void MainRadioViewModel::RemoveChildVirtualReceivers() {
    // An additional-receiver pane owns no panes; the prefix it would form names its device
    // path's own receivers, which belong to that path's pane.
    auto* device = DevicePath();
    if (!device || !dockFactory_) {
        return;
    }
    const std::string prefix = IsSecondaryPane() ? "VRX-SecondarySP" : "VRX-MainSP";
    std::vector<DockNode*> found;
    if (!dockFactory_->FindDocksByPrefix(prefix, found)) {
        return;
    }
    for (DockNode* item : found) {
        auto* node = dynamic_cast<ReceiverPaneNode*>(item);
        auto* pane = node ? dynamic_cast<MainRadioViewModel*>(node->Binding.get()) : nullptr;
        if (!pane) {
            continue;
        }
        IRadioDeviceController* vrx = pane->Controller();
        pane->DetachController();
        pane->owner_ = nullptr;
        ForgetChildPane(pane);
        if (vrx) {
            device->RemoveVirtualReceiver(vrx);
        }
        dockFactory_->RemoveDockable(item);
    }
    LayoutChanged();
}

void MainRadioViewModel::AddSecondaryDevice() {
    if (secondaryPane_) {
        throw std::logic_error("Secondary device window should be null");
    }
    if (!controller_) {
        return;
    }
    IRadioDeviceController* second = controller_->AddSecondaryDevice();
    secondaryPane_ = MakeChildPane(second);
    secondaryPane_->SetId(QStringLiteral("SecondarySP"));
    secondaryPane_->SetTitle(QStringLiteral("Secondary SP"));
    PlacePane(secondaryPane_, false);
}

void MainRadioViewModel::RemoveSecondaryDevice() {
    if (!secondaryPane_) {
        return;
    }
    const std::shared_ptr<MainRadioViewModel> pane = std::move(secondaryPane_);
    secondaryPane_.reset();
    // The second path's controller goes with RemoveSecondaryDevice: its pane closes (its own
    // additional receivers, its state) and lets go of it before.
    pane->Close();
    pane->DetachController();
    if (controller_) {
        controller_->RemoveSecondaryDevice();
    }
    if (dockFactory_) {
        if (DockNode* item = dockFactory_->Locate("SecondarySP")) {
            dockFactory_->RemoveDockable(item);
            LayoutChanged();
        }
    }
}

void MainRadioViewModel::CloseController() {
    if (controller_) {
        controller_->Close();
    }
}

std::optional<std::string> MainRadioViewModel::PrimaryApplicationState() {
    auto* device = DevicePath();
    if (!device || device->DeviceId() != DeviceIdentifier::Primary) {
        return std::nullopt;
    }
    return RadioDeviceModel::ToJson(device->Model());
}

// --- the forwarded and read properties ---

#define MRV_DEFINE_FORWARD(Type, Name, Source, Raises)                       \
    Type MainRadioViewModel::Name() const {                                  \
        return controller_ ? ToQt<Type>(controller_->Source()) : Type{};     \
    }                                                                        \
    void MainRadioViewModel::Set##Name(const Type& value) {                  \
        if (!controller_ || Same(value, Name())) {                           \
            return;                                                          \
        }                                                                    \
        using Native = std::remove_cvref_t<decltype(controller_->Source())>; \
        controller_->Set##Source(FromQt<Native>(value));                     \
        RaisePropertyNames(Raises);                                          \
    }
MAIN_RADIO_FORWARDED_PROPERTIES(MRV_DEFINE_FORWARD)
#undef MRV_DEFINE_FORWARD

#define MRV_DEFINE_READ(Type, Name, Source)                              \
    Type MainRadioViewModel::Name() const {                              \
        return controller_ ? ToQt<Type>(controller_->Source()) : Type{}; \
    }
MAIN_RADIO_READ_PROPERTIES(MRV_DEFINE_READ)
#undef MRV_DEFINE_READ

// --- the pane's own values ---

int MainRadioViewModel::SelectedDeviceIndex() const {
    return selectedDeviceIndex_;
}

void MainRadioViewModel::SetSelectedDeviceIndex(const int& value) {
    if (value == selectedDeviceIndex_) {
        return;
    }
    const size_t count = controller_ ? controller_->Devices().size() : 0;
    const int previous = selectedDeviceIndex_;
    int index = value;
    if (count != 0 && value < 0) {
        // The list control loses its selection while the list is rebuilt.
        index = previous >= 0 && static_cast<size_t>(previous) < count ? previous : 0;
    }
    if (index == previous) {
        return;
    }
    selectedDeviceIndex_ = index;
    RaisePropertyChanged("SelectedDeviceIndex");
    DeviceIndexChanged();
}

int MainRadioViewModel::SampleRateIndex() const {
    return sampleRateIndex_;
}

void MainRadioViewModel::SetSampleRateIndex(const int& value) {
    if (value < 0 || value == sampleRateIndex_) {
        return;
    }
    const double rate = IndexToSampleRate(value);
    if (auto* device = DevicePath(); device && rate != device->Model().DeviceSampleRate()) {
        device->UpdateSampleRate(rate);
    }
    sampleRateIndex_ = value;
    RaisePropertyChanged("SampleRateIndex");
}

int MainRadioViewModel::FftSizeIndex() const {
    return fftSizeIndex_;
}

void MainRadioViewModel::SetFftSizeIndex(const int& value) {
    if (value != fftSizeIndex_) {
        UpdateFftSize(value);
    }
}

int MainRadioViewModel::FftWindowIndex() const {
    return fftWindowIndex_;
}

void MainRadioViewModel::SetFftWindowIndex(const int& value) {
    if (value != fftWindowIndex_ && value >= 0) {
        UpdateFftWindow(value);
    }
}

int MainRadioViewModel::WaterfallPaletteIndex() const {
    return waterfallPaletteIndex_;
}

void MainRadioViewModel::SetWaterfallPaletteIndex(const int& value) {
    if (value != waterfallPaletteIndex_) {
        waterfallPaletteIndex_ = value;
        UpdateWaterfallPalette(value);
    }
}

int MainRadioViewModel::SpectrumGradientIndex() const {
    return spectrumGradientIndex_;
}

void MainRadioViewModel::SetSpectrumGradientIndex(const int& value) {
    if (value != spectrumGradientIndex_) {
        spectrumGradientIndex_ = value;
        UpdateSpectrumGradient(value);
    }
}

int MainRadioViewModel::DemodulatorIndex() const {
    return demodulatorIndex_;
}

void MainRadioViewModel::SetDemodulatorIndex(const int& value) {
    if (value >= 0 && value != demodulatorIndex_) {
        UpdateDemodulator(value);
    }
}

int MainRadioViewModel::StepSizeIndex() const {
    return stepSizeIndex_;
}

void MainRadioViewModel::SetStepSizeIndex(const int& value) {
    if (value >= 0 && value != stepSizeIndex_) {
        UpdateTuningStep(value);
    }
}

int MainRadioViewModel::FilterType() const {
    return filterType_;
}

void MainRadioViewModel::SetFilterType(const int& value) {
    if (value != filterType_) {
        filterType_ = value;
        RaisePropertyChanged("FilterType");
    }
}

int MainRadioViewModel::AudioAgcProfileIndex() const {
    return audioAgcProfileIndex_;
}

void MainRadioViewModel::SetAudioAgcProfileIndex(const int& value) {
    if (value == audioAgcProfileIndex_) {
        return;
    }
    audioAgcProfileIndex_ = value;
    const auto profile = AgcAudioIndexToProfile(value);
    if (controller_ && profile != controller_->AudioAgcProfile()) {
        controller_->SetAudioAgcProfile(profile);
    }
}

int MainRadioViewModel::WfmDeemphasisIndex() const {
    return wfmDeemphasisIndex_;
}

void MainRadioViewModel::SetWfmDeemphasisIndex(const int& value) {
    if (value == wfmDeemphasisIndex_) {
        return;
    }
    wfmDeemphasisIndex_ = value;
    const auto mode = IndexToDeemphasisTimeConstant(value);
    if (controller_ && mode != controller_->WfmDeemphasisMode()) {
        controller_->SetWfmDeemphasisMode(mode);
    }
}

int MainRadioViewModel::AudioRoutingModeIndex() const {
    return audioRoutingIndex_;
}

void MainRadioViewModel::SetAudioRoutingModeIndex(const int& value) {
    if (value < 0 || value == audioRoutingIndex_) {
        return;
    }
    audioRoutingIndex_ = value;
    const auto mode = IndexToAudioRoutingMode(value);
    if (controller_ && mode != controller_->SelectedAudioRoutingMode()) {
        controller_->SetSelectedAudioRoutingMode(mode);
    }
}

int MainRadioViewModel::PowerMeasurementModeIndex() const {
    return powerMeasurementModeIndex_;
}

void MainRadioViewModel::SetPowerMeasurementModeIndex(const int& value) {
    if (value == powerMeasurementModeIndex_) {
        return;
    }
    powerMeasurementModeIndex_ = value;
    const auto mode = PowerMeasurementModeIndexToEnum(value);
    if (controller_ && mode != controller_->PowerMeasurementMode()) {
        controller_->SetPowerMeasurementMode(mode);
    }
}

bool MainRadioViewModel::CanSetDecimation() const {
    return canSetDecimation_;
}

void MainRadioViewModel::SetCanSetDecimation(const bool& value) {
    if (value != canSetDecimation_) {
        canSetDecimation_ = value;
        RaisePropertyChanged("CanSetDecimation");
    }
}

QString MainRadioViewModel::FilterSizeItem() const {
    return filterSizeItem_;
}

void MainRadioViewModel::SetFilterSizeItem(const QString& value) {
    if (!value.isNull() && value != filterSizeItem_) {
        UpdateFilterSizeItem(value);
    }
}

uint MainRadioViewModel::AudioVolumePercent() const {
    return controller_ ? controller_->AudioVolumePercent() : 0;
}

void MainRadioViewModel::SetAudioVolumePercent(const uint& value) {
    if (!controller_ || value == controller_->AudioVolumePercent()) {
        return;
    }
    controller_->SetAudioVolumePercent(value);
    if (value > 0 && controller_->AudioMuteEnabled()) {
        controller_->SetAudioMuteEnabled(false);
    } else if (value == 0 && !controller_->AudioMuteEnabled()) {
        controller_->SetAudioMuteEnabled(true);
    }
    RaisePropertyChanged("AudioMuteEnabled");
}

int MainRadioViewModel::AudioDeviceIndex() const {
    return controller_ ? static_cast<int>(controller_->AudioDeviceIndex()) : 0;
}

void MainRadioViewModel::SetAudioDeviceIndex(const int& value) {
    if (!controller_ || value < 0 || value == AudioDeviceIndex()) {
        return;
    }
    controller_->SetAudioDeviceIndex(static_cast<uint32_t>(value));
    RaisePropertyChanged("AudioDeviceToolTip");
}

bool MainRadioViewModel::IsActiveAudioDisplaySource() const {
    return controller_ && controller_->IsActiveAudioDisplaySource();
}

void MainRadioViewModel::SetIsActiveAudioDisplaySource(const bool& value) {
    if (controller_ && value) {
        controller_->SetIsActiveAudioDisplaySource(true);
    }
}

QVariant MainRadioViewModel::DevicePpmCorrection() const {
    return controller_ ? QVariant(controller_->DevicePpmCorrection()) : QVariant(0.0);
}

void MainRadioViewModel::SetDevicePpmCorrection(const QVariant& value) {
    if (!controller_) {
        return;
    }
    auto* device = DevicePath();
    if (value.isNull() || !value.isValid()) {
        // A cleared entry resets the correction and shows the stored value again.
        if (device) {
            device->UpdateDevicePpmCorrection(0);
        }
        RaisePropertyChanged("DevicePpmCorrection");
        return;
    }
    const double rounded = static_cast<double>(static_cast<float>(value.toDouble()));
    if (rounded == controller_->DevicePpmCorrection()) {
        return;
    }
    if (device) {
        device->UpdateDevicePpmCorrection(rounded);
    }
    RaisePropertyChanged("DevicePpmCorrection");
}

QString MainRadioViewModel::SelectedAntenna() const {
    return controller_ ? AntennaIndexToString(controller_->SelectedAntenna()) : QString();
}

void MainRadioViewModel::SetSelectedAntenna(const QString& value) {
    if (!controller_ || Same(value, SelectedAntenna())) {
        return;
    }
    const uint32_t index = AntennaStringToIndex(value);
    if (IsDevicePath()) {
        if (index != controller_->SelectedAntenna()) {
            controller_->SetSelectedAntenna(index);
        }
    } else {
        controller_->SetSelectedAntenna(index);
    }
    RaisePropertyChanged("SelectedAntenna");
}

uint MainRadioViewModel::DisplayFftRate() const {
    return controller_ ? controller_->DisplayFftRate() : 0;
}

void MainRadioViewModel::SetDisplayFftRate(const uint& value) {
    if (!controller_ || value < controller_->DisplayFftRateMin() ||
        value > controller_->DisplayFftRateMax()) {
        return;
    }
    controller_->SetDisplayFftRate(value);
}

quint64 MainRadioViewModel::VirtualCenterFrequency() const {
    return controller_ ? controller_->VirtualCenterFrequency() : 0;
}

void MainRadioViewModel::SetVirtualCenterFrequency(const quint64&) {}

double MainRadioViewModel::VirtualSampleRate() const {
    return controller_ ? controller_->VirtualSampleRate() : 0.0;
}

void MainRadioViewModel::SetVirtualSampleRate(const double&) {}

// --- derived values ---

QString MainRadioViewModel::Id() const {
    return id_;
}

QString MainRadioViewModel::Title() const {
    return title_;
}

QStringList MainRadioViewModel::AvailableStepSizes() const {
    QStringList texts;
    for (const auto& step : kSteps) {
        texts << QString::fromLatin1(step.text);
    }
    return texts;
}

QStringList MainRadioViewModel::AvailableFilterSizes() const {
    return availableFilterSizes_;
}

QStringList MainRadioViewModel::WfmDeemphasisModes() const {
    return {QStringLiteral("Off"), QStringLiteral("50uS"), QStringLiteral("75uS")};
}

QStringList MainRadioViewModel::AvailableAudioAgcProfiles() const {
    return {QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")};
}

QStringList MainRadioViewModel::AudioRoutingModes() const {
    return {QStringLiteral("Both"), QStringLiteral("Left"), QStringLiteral("Right")};
}

QStringList MainRadioViewModel::AvailableSampleRates() const {
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        texts << QString::fromLatin1(kSampleRates[i].text);
    }
    return texts;
}

QVariantList MainRadioViewModel::AvailableFftSizes() const {
    QVariantList sizes;
    for (uint32_t size : kFftSizes) {
        sizes << QVariant::fromValue(size);
    }
    return sizes;
}

QStringList MainRadioViewModel::AvailableFftWindows() const {
    QStringList texts;
    for (const char* window : kFftWindows) {
        texts << QString::fromLatin1(window);
    }
    return texts;
}

QStringList MainRadioViewModel::AvailableWaterfallPalettes() const {
    return services_.palettes ? Texts(services_.palettes->WaterfallPalettes().Names()) : QStringList();
}

QStringList MainRadioViewModel::AvailableSpectrumGradients() const {
    return services_.palettes ? Texts(services_.palettes->SpectrumGradients().Names()) : QStringList();
}

QVariantList MainRadioViewModel::AvailableDevices() const {
    QVariantList devices;
    if (!controller_) {
        return devices;
    }
    for (const auto& device : controller_->Devices()) {
        devices << QVariantMap{{QStringLiteral("DisplayName"), ToQt<QString>(device.DisplayName())},
                               {QStringLiteral("Id"), ToQt<QString>(device.Id())},
                               {QStringLiteral("Type"), ToQt<QString>(device.Type())}};
    }
    return devices;
}

bool MainRadioViewModel::PpmCalibrationPending() const {
    return ppmCalibrationPending_;
}

bool MainRadioViewModel::TuningStepAvailableAndEnabled() const {
    return TuningStepEnabled() && DeviceStarted();
}

bool MainRadioViewModel::DemodulatorIsSam() const {
    return Demodulator() == static_cast<int>(::Demodulator::SAM);
}

bool MainRadioViewModel::RdsAvailable() const {
    return Demodulator() == static_cast<int>(::Demodulator::WFM);
}

bool MainRadioViewModel::AgcAvailable() const {
    const int demodulator = Demodulator();
    return DeviceStarted() && demodulator != static_cast<int>(::Demodulator::WFM) &&
           demodulator != static_cast<int>(::Demodulator::NFM);
}

bool MainRadioViewModel::AgcAvailableAndEnabled() const {
    return AgcEnabled() && AgcAvailable() && DeviceStarted();
}

float MainRadioViewModel::AgcThresholdMin() const {
    return 20.0f;
}

float MainRadioViewModel::AgcThresholdMax() const {
    return 120.0f;
}

bool MainRadioViewModel::SquelchEnabledAndStarted() const {
    return SquelchEnabled() && DeviceStarted();
}

bool MainRadioViewModel::NoiseReductionAvailable() const {
    return Demodulator() != static_cast<int>(::Demodulator::WFM);
}

QString MainRadioViewModel::AudioDeviceToolTip() const {
    const QStringList devices = AudioDevices();
    const int index = AudioDeviceIndex();
    return index >= 0 && index < devices.size() ? devices[index] : QString();
}

QString MainRadioViewModel::PowerMeasurementText() const {
    return QLocale().toString(static_cast<double>(PowerMeasurementValue()), 'f', 1) + QStringLiteral(" dBm");
}

QString MainRadioViewModel::SNRText() const {
    const double snr = static_cast<double>(SNR());
    if (!(snr >= 10.0)) {
        return QStringLiteral("--.- dB");
    }
    return QLocale().toString(snr, 'f', 1) + QStringLiteral(" dB");
}

float MainRadioViewModel::SMeterValue() const {
    if (!controller_) {
        return 0.0f;
    }
    float value = controller_->SMeterValue();
    const bool region =
        services_.globalSettings && services_.globalSettings->IARURegion() != IARU::Region::None;
    if (region && controller_->DeviceTunedFrequency() >= kSMeterCorrectionFrom) {
        value += 1.0f;
    }
    return value;
}

bool MainRadioViewModel::SMeterIsVisible() const {
    const uint index = MeasurementDisplayIndex();
    return (index == 0 || index == 1) && MainDisplayWidth() >= kMeasurementMinWidth;
}

bool MainRadioViewModel::MeasurementIsVisible() const {
    const uint index = MeasurementDisplayIndex();
    return (index == 0 || index == 2) && MainDisplayWidth() >= kMeasurementMinWidth;
}

int MainRadioViewModel::MeasureHorizontalAlignment() const {
    return DigitsSwapped() ? Qt::AlignRight : Qt::AlignLeft;
}

int MainRadioViewModel::OverlayCanvasFlowDirection() const {
    return DigitsSwapped() ? Qt::RightToLeft : Qt::LeftToRight;
}

bool MainRadioViewModel::IsMainReceiver() const {
    return IsDevicePath();
}

bool MainRadioViewModel::ShowDeviceControls() const {
    auto* device = DevicePath();
    return device && !device->IsSecondaryDevice();
}

bool MainRadioViewModel::SupportsMultipleVrxAndStarted() const {
    return IsDevicePath() && SupportsMultipleVrx() && controller_->Started();
}

bool MainRadioViewModel::CanSetSampleRate() const {
    return controller_ && controller_->CanSetSampleRate() && controller_->HaveExclusiveControl();
}

bool MainRadioViewModel::CanSetAntennaInput() const {
    return controller_ && controller_->CanSetAntennaInput() && controller_->HaveExclusiveControl();
}

uint MainRadioViewModel::IfGain() const {
    return 79u - IfGr();
}

uint MainRadioViewModel::IfGainReductionMin() const {
    return kIfGainReductionMin;
}

uint MainRadioViewModel::IfGainReductionMax() const {
    return kIfGainReductionMax;
}

uint MainRadioViewModel::IfAgcAttackMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcAttackMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayDelayMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayDelayMax() const {
    return 1000;
}

uint MainRadioViewModel::IfAgcDecayThresholdMin() const {
    return 0;
}

uint MainRadioViewModel::IfAgcDecayThresholdMax() const {
    return 20;
}

QString MainRadioViewModel::GainText() const {
    const float gain = Gain();
    return gain == 0.0f ? QString() : QLocale().toString(static_cast<double>(gain), 'f', 1);
}

bool MainRadioViewModel::OverloadActive() const {
    if (!controller_) {
        return false;
    }
    return IsDevicePath() ? controller_->OverloadActive() && controller_->Started()
                          : controller_->OverloadActive();
}

bool MainRadioViewModel::CanSetDisplayFftRate() const {
    return HaveExclusiveControl() || CanSetDisplayFftSize();
}

QString MainRadioViewModel::ZoomPercentage() const {
    const float percent = static_cast<float>(ViewZoom()) / 15.0f * 100.0f;
    return QLocale().toString(static_cast<double>(percent), 'f', 1) + QStringLiteral("%");
}

bool MainRadioViewModel::SpectrumIsVisible() const {
    return spectrumVisibility_ == 1 || spectrumVisibility_ == 2;
}

bool MainRadioViewModel::WaterfallIsVisible() const {
    return spectrumVisibility_ == 1 || spectrumVisibility_ == 3;
}

bool MainRadioViewModel::ShowSidebarDeviceControls() const {
    return services_.globalSettings && services_.globalSettings->ShowSidebarDeviceControls();
}

QString MainRadioViewModel::NetworkBitrateFormatted() const {
    const quint64 rate = NetworkBitrate();
    return QString::number(rate < 1000 ? rate : rate / 1000);
}

QString MainRadioViewModel::NetworkBitrateUnit() const {
    return NetworkBitrate() < 1000 ? QStringLiteral("Kbps") : QStringLiteral("Mbps");
}

QString MainRadioViewModel::NetworkRttFormatted() const {
    const uint rtt = NetworkRtt();
    return rtt == 0 ? QStringLiteral("<1") : QString::number(rtt);
}

// --- choice tables ---

int MainRadioViewModel::SampleRateToIndex(double rate) const {
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    for (int i = 0; i < count; ++i) {
        if (kSampleRates[i].msps * 1'000'000.0 == rate) {
            return i;
        }
    }
    return 0;
}

double MainRadioViewModel::IndexToSampleRate(int index) const {
    const int count = SupportsZeroIfMode() ? kAllRateCount : kLowIfRateCount;
    return kSampleRates[std::clamp(index, 0, count - 1)].msps * 1'000'000.0;
}

int MainRadioViewModel::FftSizeToIndex(uint32_t size) {
    const auto* it = std::find(std::begin(kFftSizes), std::end(kFftSizes), size);
    return it == std::end(kFftSizes) ? 0 : static_cast<int>(it - std::begin(kFftSizes));
}

int MainRadioViewModel::StepSizeToIndex(double step) {
    for (int i = 0; i < kStepCount; ++i) {
        if (kSteps[i].hz == step) {
            return i;
        }
    }
    return 0;
}

double MainRadioViewModel::IndexToStepSize(int index) {
    return kSteps[std::clamp(index, 0, kStepCount - 1)].hz;
}

int MainRadioViewModel::AudioAgcProfileToIndex(AudioAgcProfileType profile) {
    const int value = static_cast<int>(profile);
    return value == 1 || value == 2 ? value : 0;
}

AudioAgcProfileType MainRadioViewModel::AgcAudioIndexToProfile(int index) {
    return index == 1 || index == 2 ? static_cast<AudioAgcProfileType>(index) : AudioAgcProfileType::Slow;
}

int MainRadioViewModel::AudioRoutingModeToIndex(AudioRoutingMode mode) {
    const int value = static_cast<int>(mode);
    return value == 1 || value == 2 ? value : 0;
}

AudioRoutingMode MainRadioViewModel::IndexToAudioRoutingMode(int index) {
    return index == 1 || index == 2 ? static_cast<AudioRoutingMode>(index) : AudioRoutingMode::Both;
}

int MainRadioViewModel::DeemphasisTimeConstantToIndex(WfmDeemphasisTimeConstant constant) {
    switch (static_cast<int>(constant)) {
        case 50:
            return 1;
        case 75:
            return 2;
        default:
            return 0;
    }
}

WfmDeemphasisTimeConstant MainRadioViewModel::IndexToDeemphasisTimeConstant(int index) {
    switch (index) {
        case 1:
            return WfmDeemphasisTimeConstant::TimeConstant50us;
        case 2:
            return WfmDeemphasisTimeConstant::TimeConstant75us;
        default:
            return WfmDeemphasisTimeConstant::TimeConstantDisabled;
    }
}

int MainRadioViewModel::PowerMeasurementModeToIndex(::PowerMeasurementMode mode) {
    return mode == ::PowerMeasurementMode::Peak ? 1 : 0;
}

::PowerMeasurementMode MainRadioViewModel::PowerMeasurementModeIndexToEnum(int index) {
    return index == 1 ? ::PowerMeasurementMode::Peak : ::PowerMeasurementMode::RMS;
}

::Demodulator MainRadioViewModel::IndexToDemodulator(int index) {
    return index >= 1 && index <= 6 ? static_cast<::Demodulator>(index + 1) : ::Demodulator::AM;
}

double MainRadioViewModel::GetTuningStepForDemod(::Demodulator demodulator) {
    switch (demodulator) {
        case ::Demodulator::AM:
        case ::Demodulator::NFM:
        case ::Demodulator::SAM:
            return 1000;
        case ::Demodulator::WFM:
            return 100000;
        case ::Demodulator::CW:
            return 10;
        default:
            return 100;
    }
}

QString MainRadioViewModel::CustomFilterBandwidthToString(uint32_t width) {
    if (width < 1000) {
        return QStringLiteral("[ %1Hz ]").arg(width);
    }
    return QStringLiteral("[ ") + QLocale().toString(width / 1000.0, 'f', 2) + QStringLiteral("K ]");
}

QString MainRadioViewModel::AntennaIndexToString(uint32_t index) const {
    const QStringList antennas = AvailableAntennas();
    return index < static_cast<uint32_t>(antennas.size()) ? antennas[static_cast<qsizetype>(index)]
                                                          : QString();
}

uint32_t MainRadioViewModel::AntennaStringToIndex(const QString& name) const {
    if (name.isNull()) {
        return 0;
    }
    const auto index = AvailableAntennas().indexOf(name);
    return index < 0 ? 0 : static_cast<uint32_t>(index);
}

int MainRadioViewModel::WaterfallPaletteKeyToIndex(const QString& key) const {
    const auto index = AvailableWaterfallPalettes().indexOf(key);
    return key.isNull() || index < 0 ? 0 : static_cast<int>(index);
}

int MainRadioViewModel::SpectrumGradientKeyToIndex(const QString& key) const {
    const auto index = AvailableSpectrumGradients().indexOf(key);
    return key.isNull() || index < 0 ? 0 : static_cast<int>(index);
}

// --- filter presets and tuning steps ---

void MainRadioViewModel::InitControlPanel() {
    demodulatorIndex_ = 0;
    InitControlPanelFilters();
    const FilterPreset& am = filterPresets_.at(::Demodulator::AM);
    availableFilterSizes_ = Texts(am.FilterDisplayNames());
    filterSizeItem_ = ToQt<QString>(am.DefaultFilterItem());
    stepSizeValue_ = 1000;
    stepSizeIndex_ = StepSizeToIndex(stepSizeValue_);
    audioAgcProfileIndex_ = 0;
}

void MainRadioViewModel::ShowStoredReceiverState() {
    auto& c = *controller_;
    // The demodulator's presets pick their own width and step: the stored ones go back after.
    const uint32_t width = c.FilterBandwidth();
    UpdateCustomFilterBandwidths(c.CustomFilterBandwidths());
    const int index = DemodulatorToIndex(c.Demodulator());
    if (index >= 0) {
        UpdateDemodulator(index);
    }
    if (width != 0) {
        UpdateFilterPresets(width);
    }
    audioAgcProfileIndex_ = AudioAgcProfileToIndex(c.AudioAgcProfile());
    wfmDeemphasisIndex_ = DeemphasisTimeConstantToIndex(c.WfmDeemphasisMode());
    RaisePropertyNames("AudioAgcProfileIndex WfmDeemphasisIndex");
}

void MainRadioViewModel::InitControlPanelFilters() {
    auto add = [this](::Demodulator demodulator, std::vector<std::string> names, std::vector<uint32_t> widths,
                      const std::string& selected, const std::string& preferred) {
        names.emplace_back("Custom");
        filterPresets_.emplace(demodulator,
                               FilterPreset(std::move(names), std::move(widths), 0, selected, preferred));
    };
    add(::Demodulator::AM, {"6K", "8K", "11K", "20K"}, {6000, 8000, 11000, 20000}, "6K", "6K");
    add(::Demodulator::USB, {"1.8K", "2.2K", "2.8K", "3K"}, {1800, 2200, 2800, 3000}, "1.8K", "1.8K");
    add(::Demodulator::LSB, {"1.8K", "2.2K", "2.8K", "3K"}, {1800, 2200, 2800, 3000}, "1.8K", "1.8K");
    add(::Demodulator::NFM, {"10K", "12K", "15K", "20K"}, {10000, 12000, 15000, 20000}, "10K", "10K");
    add(::Demodulator::WFM, {"60K", "80K", "120K", "192K"}, {60000, 80000, 120000, 192000}, "192K", "60K");
    add(::Demodulator::CW, {"150Hz", "250Hz", "500Hz", "750Hz"}, {150, 250, 500, 750}, "150Hz", "150Hz");
    add(::Demodulator::SAM, {"6K", "8K", "11K", "20K"}, {6000, 8000, 11000, 20000}, "6K", "6K");
}

FilterPreset* MainRadioViewModel::PresetOf(::Demodulator demodulator) {
    const auto it = filterPresets_.find(demodulator);
    return it == filterPresets_.end() ? nullptr : &it->second;
}

void MainRadioViewModel::UpdateTuningStep(int index) {
    if (!controller_) {
        return;
    }
    index = std::clamp(index, 0, kStepCount - 1);
    controller_->SetTuningStep(kSteps[index].hz);
    stepSizeIndex_ = index;
    RaisePropertyChanged("StepSizeIndex");
}

void MainRadioViewModel::UpdateDemodulator(int index) {
    if (!controller_) {
        return;
    }
    const ::Demodulator demodulator = IndexToDemodulator(index);
    const double step = GetTuningStepForDemod(demodulator);
    if (controller_->Demodulator() != demodulator) {
        controller_->SetDemodulator(demodulator);
    }
    controller_->SetTuningStep(step);
    const int stepIndex = StepSizeToIndex(step);
    if (stepIndex != stepSizeIndex_) {
        UpdateTuningStep(stepIndex);
    }
    demodulatorIndex_ = index;
    RaisePropertyNames("DemodulatorIndex AgcAvailable AgcAvailableAndEnabled");
    FilterPreset* preset = PresetOf(demodulator);
    if (!preset) {
        return;
    }
    availableFilterSizes_ = Texts(preset->FilterDisplayNames());
    RaisePropertyChanged("AvailableFilterSizes");
    UpdateFilterSizeItem(ToQt<QString>(preset->SelectedFilterItem()));
}

void MainRadioViewModel::UpdateFilterSizeItem(const QString& text) {
    if (!controller_ || text == QStringLiteral("Custom")) {
        return;
    }
    FilterPreset* preset = PresetOf(controller_->Demodulator());
    if (!preset) {
        // Raw IQ has no presets; they stay as they are.
        return;
    }
    const auto slot = SlotOf(*preset, text);
    filterSizeItem_ = text;
    RaisePropertyChanged("FilterSizeItem");
    preset->SetSelectedFilterItem(text.toStdString());
    if (slot < 4 && slot < preset->FilterBandwidth().size()) {
        SetFilterBandwidth(preset->FilterBandwidth()[slot]);
        return;
    }
    SetFilterBandwidth(preset->FilterBandwidthUserDefined());
    UpdateRadioFilterBandwidth(controller_->FilterBandwidth());
}

void MainRadioViewModel::UpdateFilterPresets(uint32_t width) {
    if (!controller_) {
        return;
    }
    FilterPreset* preset = PresetOf(controller_->Demodulator());
    if (!preset) {
        return;
    }
    const auto& widths = preset->FilterBandwidth();
    const auto it = std::find(widths.begin(), widths.end(), width);
    if (it != widths.end()) {
        const auto slot = static_cast<size_t>(it - widths.begin());
        filterSizeItem_ = QString::fromStdString(preset->FilterDisplayNames()[slot]);
        preset->SetSelectedFilterItem(filterSizeItem_.toStdString());
        RaisePropertyChanged("FilterSizeItem");
        SetFilterBandwidth(width);
        return;
    }
    const QString text = CustomFilterBandwidthToString(width);
    filterSizeItem_ = text;
    preset->SetFilterBandwidthUserDefined(width);
    auto names = preset->FilterDisplayNames();
    names[4] = text.toStdString();
    preset->SetFilterDisplayNames(names);
    preset->SetSelectedFilterItem(text.toStdString());
    if (DemodulatorToIndex(controller_->Demodulator()) == demodulatorIndex_) {
        availableFilterSizes_ = Texts(names);
    }
    RaisePropertyNames("AvailableFilterSizes FilterSizeItem");
    UpdateRadioFilterBandwidth(width);
    SetFilterBandwidth(width);
}

void MainRadioViewModel::UpdateCustomFilterBandwidths(const CustomFilterBandwidths& map) {
    if (map) {
        for (const auto& [demodulator, width] : map->Entries()) {
            // Raw IQ has a width but no presets to show it in.
            if (PresetOf(demodulator)) {
                UpdateCustomFilterBandwidth(demodulator, width);
            }
        }
    }
    if (FilterPreset* current = PresetOf(IndexToDemodulator(demodulatorIndex_))) {
        availableFilterSizes_ = Texts(current->FilterDisplayNames());
    }
    RaisePropertyChanged("AvailableFilterSizes");
}

void MainRadioViewModel::UpdateCustomFilterBandwidth(::Demodulator demodulator, uint32_t width) {
    FilterPreset* preset = PresetOf(demodulator);
    if (!preset) {
        return;
    }
    preset->SetFilterBandwidthUserDefined(width);
    const std::string text = CustomFilterBandwidthToString(width).toStdString();
    auto names = preset->FilterDisplayNames();
    if (names[4] != text) {
        names[4] = text;
        preset->SetFilterDisplayNames(names);
    }
}

void MainRadioViewModel::UpdateRadioFilterBandwidth(uint32_t width) {
    if (!controller_) {
        return;
    }
    auto map = controller_->CustomFilterBandwidths().value_or(CustomFilterBandwidthMap{});
    map.Set(controller_->Demodulator(), width);
    controller_->SetCustomFilterBandwidths(map);
}

// --- display settings, zoom and centre drag ---

void MainRadioViewModel::UpdateFftSize(int index) {
    if (index < 0 || !controller_) {
        return;
    }
    const uint32_t size = kFftSizes[std::min<size_t>(static_cast<size_t>(index), std::size(kFftSizes) - 1)];
    if (auto* device = DevicePath(); device && size != device->Model().DisplayFftSize()) {
        device->UpdateDisplayFftSize(size);
    }
    fftSizeIndex_ = index;
    RaisePropertyChanged("FftSizeIndex");
}

void MainRadioViewModel::UpdateFftWindow(int window) {
    if (window < 0 || !controller_) {
        return;
    }
    const auto value = static_cast<FftWindowType>(window);
    if (auto* device = DevicePath()) {
        if (value != device->Model().DisplayFftWindow()) {
            device->UpdateDisplayFftWindow(value);
        }
    } else {
        controller_->SetDisplayFftWindow(value);
    }
    fftWindowIndex_ = window;
    RaisePropertyChanged("FftWindowIndex");
}

void MainRadioViewModel::UpdateWaterfallPalette(int index) {
    const QStringList names = AvailableWaterfallPalettes();
    if (index < 0 || index >= names.size()) {
        return;
    }
    SetWaterfallPaletteKey(names[index]);
}

void MainRadioViewModel::UpdateSpectrumGradient(int index) {
    const QStringList names = AvailableSpectrumGradients();
    if (index < 0 || index >= names.size()) {
        return;
    }
    SetSpectrumGradientKey(names[index]);
}

// --- notches ---

namespace {

// Where the spectrum's offsets (from the display's centre) and the receiver's (from the tuned
// frequency) part.
int64_t TunedFromCentre(const IRadioDeviceController& c) {
    return static_cast<int64_t>(c.DeviceTunedFrequency()) - static_cast<int64_t>(c.VirtualCenterFrequency());
}

}  // namespace

void MainRadioViewModel::SetNotchEditEnabled(bool value) {
    if (value == notchEditEnabled_) {
        return;
    }
    notchEditEnabled_ = value;
    emit NotchEditEnabledChanged();
}

void MainRadioViewModel::SetSelectedNotch(uint value) {
    if (value == selectedNotch_) {
        return;
    }
    selectedNotch_ = value;
    emit SelectedNotchChanged();
}

std::map<uint32_t, MainRadioViewModel::DisplayedNotch> MainRadioViewModel::DisplayedNotches() const {
    std::map<uint32_t, DisplayedNotch> shown;
    if (!controller_) {
        return shown;
    }
    const int64_t shift = TunedFromCentre(*controller_);
    for (const auto& [id, notch] : controller_->ActiveNotches()) {
        shown[id] = {notch.first + shift, notch.second};
    }
    return shown;
}

bool MainRadioViewModel::InsertNotchAt(int64_t displayOffset) {
    if (!controller_) {
        return false;
    }
    uint32_t id = 0;
    const bool added = controller_->InsertReceiverNotch(displayOffset - TunedFromCentre(*controller_),
                                                        NewNotchBandwidth, id);
    emit NotchesChanged();
    if (added) {
        SetSelectedNotch(id);
    }
    return added;
}

void MainRadioViewModel::RemoveNotch(uint32_t id) {
    if (!controller_) {
        return;
    }
    controller_->RemoveReceiverNotch(id);
    if (id == selectedNotch_) {
        const auto& left = controller_->ActiveNotches();
        SetSelectedNotch(left.empty() ? 0 : left.begin()->first);
    }
    emit NotchesChanged();
}

void MainRadioViewModel::MoveNotch(uint32_t id, int64_t displayOffset) {
    if (controller_ &&
        controller_->SetReceiverNotchOffset(id, displayOffset - TunedFromCentre(*controller_))) {
        emit NotchesChanged();
    }
}

void MainRadioViewModel::SetNotchBandwidth(uint32_t id, uint32_t width) {
    if (controller_ && controller_->SetReceiverNotchBandwidth(id, width)) {
        emit NotchesChanged();
    }
}

void MainRadioViewModel::ZoomIn() {
    if (!controller_) {
        return;
    }
    const uint32_t zoom = controller_->ViewZoom();
    if (zoom + 1 <= 15) {
        emit OnZoomChanged(static_cast<int>(zoom + 1));
    }
}

void MainRadioViewModel::ZoomOut() {
    if (!controller_) {
        return;
    }
    const uint32_t zoom = controller_->ViewZoom();
    if (zoom > 0) {
        emit OnZoomChanged(static_cast<int>(zoom - 1));
    }
}

void MainRadioViewModel::ToggleSpectrumVisibility() {
    spectrumVisibility_ = spectrumVisibility_ % 3 + 1;
    RaisePropertyNames("SpectrumIsVisible WaterfallIsVisible");
}

void MainRadioViewModel::UpdateFilterType() {
    if (!controller_) {
        return;
    }
    const int cursor = static_cast<int>(controller_->CursorType());
    const int type = cursor == 1 ? 0 : cursor == 2 ? 1 : 2;
    SetFilterType(type);
}

void MainRadioViewModel::CenterFrequencyDragged(uint64_t centre) {
    if (!controller_) {
        return;
    }
    auto* device = DevicePath();
    if (device && device->DisplayBandFrameEnabled()) {
        return;
    }
    ::RadioDeviceController* path = DeviceOrParent();
    if (!path || !path->HaveExclusiveControl()) {
        return;
    }
    const double rate = controller_->DeviceSampleRate();
    if (static_cast<double>(centre) < 0.85 * rate / 2.0) {
        return;
    }
    const uint64_t old = controller_->DeviceCenterFrequency();
    if (device && centre != old) {
        device->UpdateCenterFrequency(centre);
    }
    // Signed: a drag towards 0 Hz must not wrap the receiver to the top of the range.
    const int64_t shift = static_cast<int64_t>(centre) - static_cast<int64_t>(old);
    const int64_t present = static_cast<int64_t>(controller_->DeviceTunedFrequency());
    const uint64_t tuned = static_cast<uint64_t>(std::max<int64_t>(0, present + shift));
    if (tuned != controller_->DeviceTunedFrequency()) {
        controller_->SetDeviceTunedFrequency(tuned);
    }
}

void MainRadioViewModel::SetSampleRate(double rate) {
    if (auto* device = DevicePath(); device && rate != device->Model().DeviceSampleRate()) {
        device->UpdateSampleRate(rate);
    }
}

// --- frequency-correction calibration ---

uint64_t MainRadioViewModel::CalibrationTunedFrequency() const {
    return controller_ ? controller_->DeviceTunedFrequency() : 0;
}

void MainRadioViewModel::SetReportSamOffset(bool enable) {
    controller_->SetReportSamOffsetEnable(enable);
}

void MainRadioViewModel::TriggerPpmCalibration() {
    // A second trigger would take the zeroed correction as the one to restore.
    if (!controller_ || ppmCalibrationPending_ || controller_->Demodulator() != ::Demodulator::SAM ||
        CalibrationTunedFrequency() == 0) {
        return;
    }
    ppmCalibrationPreviousSamOffset_ = controller_->DevicePpmCorrection();
    if (auto* device = DevicePath()) {
        device->UpdateDevicePpmCorrection(0);
    }
    ppmCalibrationSamOffset_ = 0;
    ppmCalibrationCounter_ = 0;
    ppmCalibrationTimerEvents_ = 0;
    ppmCalibrationPending_ = true;
    if (!ppmCalibrationTimer_) {
        ppmCalibrationTimer_ = std::make_unique<QTimer>();
        QObject::connect(ppmCalibrationTimer_.get(), &QTimer::timeout, this,
                         [this] { PpmCalibrationTimer_Tick(); });
    }
    ppmCalibrationTimer_->setInterval(calibrationInterval_);
    RaisePropertyChanged("PpmCalibrationPending");
    ppmCalibrationTimer_->start();
    SetReportSamOffset(true);
}

void MainRadioViewModel::RadioDeviceController_OnSamOffsetAvailable(float offset) {
    ppmCalibrationSamOffset_ = static_cast<double>(offset);
    ++ppmCalibrationCounter_;
}

void MainRadioViewModel::PpmCalibrationTimer_Tick() {
    if (!ppmCalibrationPending_) {
        return;
    }
    if (ppmCalibrationCounter_ >= kPpmCalibrationReports) {
        PpmCalibrationComplete();
        return;
    }
    if (++ppmCalibrationTimerEvents_ >= kPpmCalibrationTicks) {
        PpmCalibrationAborted();
    }
}

void MainRadioViewModel::PpmCalibrationComplete() {
    ppmCalibrationTimer_->stop();
    ppmCalibrationPending_ = false;
    SetReportSamOffset(false);
    const uint64_t tuned = CalibrationTunedFrequency();
    if (auto* device = DevicePath(); device && tuned != 0) {
        const double ppm = ppmCalibrationSamOffset_ / ((static_cast<double>(tuned) / 1'000'000.0) * -1.0);
        device->UpdateDevicePpmCorrection(ppm);
    }
    RaisePropertyChanged("PpmCalibrationPending");
}

void MainRadioViewModel::PpmCalibrationAborted() {
    ppmCalibrationTimer_->stop();
    ppmCalibrationPending_ = false;
    SetReportSamOffset(false);
    if (auto* device = DevicePath()) {
        device->UpdateDevicePpmCorrection(ppmCalibrationPreviousSamOffset_);
    }
    RaisePropertyChanged("PpmCalibrationPending");
}
