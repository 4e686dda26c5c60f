#include "App.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDebug>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <csignal>

#include "Veltrix.AudioAgcProfiles/ViewModels/AudioAgcProfilesViewModel.h"
#include "Veltrix.AudioSpectrum/ViewModels/AudioSpectrumViewModel.h"
#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"
#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"
#include "Veltrix.MpxSpectrum/ViewModels/MpxSpectrumViewModel.h"
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix.ScheduledEvents/ViewModels/ScheduledEventsViewModel.h"
#include "Veltrix.Shared/ICoreRadioBackendSingleton.h"
#include "Veltrix.Shared/ViewModels/MessageBoxViewModel.h"
#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequenciesViewModel.h"
#include "Veltrix/Controllers/ColourPaletteControllerSingleton.h"
#include "Veltrix/Controllers/DisplayRouterControllerSingleton.h"
#include "Veltrix/Controllers/ModuleControllerSingleton.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/Models/AudioAgcProfilesControllerSingleton.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/Models/WindowConfigController.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Views/ApplicationDialogs.h"
#include "Veltrix/Views/MessageBoxWindowPresenter.h"

// The QML modules are linked statically; naming their registration keeps them in the program.
void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Dock();
void qml_register_types_Veltrix_Shared();
void qml_register_types_Veltrix_Shared_Controls();
void qml_register_types_Veltrix_Themes();
void qml_register_types_Veltrix_Controls();

namespace {

int signalPipe[2] = {-1, -1};

void OnQuitSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void Log(const std::string& message) {
    qWarning().noquote() << QString::fromStdString(message);
}

MessageBoxWindowPresenter messageBoxes;

}  // namespace

App::App(veltrix::ICoreRadioBackend& backend, QObject* parent)
    : QObject(parent), backend_(backend), store_(backend) {
    volatile auto keep = &qml_register_types_Veltrix;
    volatile auto keepDock = &qml_register_types_Veltrix_Dock;
    volatile auto keepShared = &qml_register_types_Veltrix_Shared;
    (void)keep;
    (void)keepDock;
    (void)keepShared;
    volatile auto keepSharedControls = &qml_register_types_Veltrix_Shared_Controls;
    volatile auto keepThemes = &qml_register_types_Veltrix_Themes;
    volatile auto keepControls = &qml_register_types_Veltrix_Controls;
    (void)keepSharedControls;
    (void)keepThemes;
    (void)keepControls;
}

App::~App() {
    // The theme stays current until it goes itself, after the engine and its views.
    MainRadioViewModel::SetApplicationShell(nullptr);
    MessageBox::SetPresenter(nullptr);
    if (signalNotifier_) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
}

bool App::Start() {
    // The theme exists before the first view asks it for a key; the palette follows it.
    theme_.Populate();
    ThemeApplication::SetCurrent(&theme_);
    ThemeRegistry::FollowWithPalette(theme_);
    // Everything made below reaches the engine through these two holders.
    SettingsSectionStoreSingleton::Set(&store_);
    veltrix::ICoreRadioBackendSingleton::Initialise(&backend_);
    // Before the layout is built: the main pane hands its menu over as it is bound.
    MessageBox::SetPresenter(&messageBoxes);
    MainRadioViewModel::SetApplicationShell(this);
    // Before the layout is built or restored: these panes hold their modules, not stand-ins.
    RegisterAudioAgcProfilesModule();
    RegisterIqPlaybackModule();
    RegisterAudioSpectrumModule();
    RegisterMpxSpectrumModule();
    RegisterRdsViewModule();
    RegisterAuxSpectrumModule();
    RegisterDiversityModule();
    RegisterProfilesModule();
    RegisterRecordingModule();
    RegisterScheduledEventsModule();
    RegisterStoredFrequenciesModule();

    MainWindowViewModel::Services services{store_, layoutProvider_};
    services.moduleHost = &ModuleControllerSingleton::Instance();
    services.globalSettings = &GlobalSettingsProviderSingleton::Instance();
    services.log = Log;
    services.requestShutdown = [this] { quit(); };
    services.bindReceiverPane = [this](ReceiverPaneNode& node) { BindReceiverPane(node); };
    viewModel_ = std::make_unique<MainWindowViewModel>(std::move(services));
    // The layout was restored inside the view model's constructor: the panes made there learn of
    // their factory and window now.
    for (const auto& pane : panes_) {
        if (pane) {
            pane->SetDockFactory(&viewModel_->DockFactory());
            pane->SetMainWindowViewModel(viewModel_.get());
        }
    }
    if (menu_.empty()) {
        // The main pane hands its own list over when it is bound.
        menu_ = DefaultMenu();
    }

    engine_ = std::make_unique<QQmlApplicationEngine>();
    // Where the program's own QML modules live inside the binary.
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    DialogService::SetEngine(engine_.get());
    engine_->setInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel_.get())},
         {QStringLiteral("application"), QVariant::fromValue<QObject*>(this)}});
    engine_->load(QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/MainWindow.qml")));
    if (engine_->rootObjects().isEmpty() ||
        !qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst())) {
        Log("The main window could not be built");
        return false;
    }
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());

    bool placed = false;
    try {
        if (const auto model = WindowConfigModel::FromJson(store_.GetApplicationWindowConfig())) {
            windowConfig_ = *model;
            WindowConfigController::Load(*window_, *model);
            placed = true;
        }
    } catch (const std::exception&) {
        // A placement that cannot be read leaves the window's own.
        Log("The stored window placement could not be read");
    }
    if (placed) {
        window_->setVisible(true);
    } else {
        window_->showMaximized();
    }

    connect(window_, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(OnMainWindowClosing()));
    connect(qApp, &QCoreApplication::aboutToQuit, this, &App::OnDesktopExit);
    try {
        backend_.RegisterMainWindow(window_.data());
    } catch (const std::exception& e) {
        Log(std::string("The main window could not be registered: ") + e.what());
        return false;
    }
    InstallSignalHandlers();
    ShowSettingsNotice();
    ShowColourFileNotice();
    return true;
}

namespace {

// The in-window message does not wrap: long sentences are broken at spaces.
QString Wrapped(const QString& text, int width) {
    QString out;
    int column = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (column > 0 && column + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            column = 0;
        } else if (column > 0) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += static_cast<int>(word.size());
    }
    return out;
}

}  // namespace

void App::ShowColourFileNotice() {
    const auto& notices = ColourPaletteControllerSingleton::Instance().LoadNotices();
    if (notices.empty() || !viewModel_) {
        return;
    }
    QStringList lines;
    for (const auto& notice : notices) {
        lines << Wrapped(QString::fromStdString(notice), 64);
    }
    // Told once, in the window: the built-in palettes are in use meanwhile, so nothing waits on it.
    auto* message = new MessageBoxViewModel(QStringLiteral("Palettes and Gradients"),
                                            lines.join(QStringLiteral("\n\n")), QStringLiteral("Dismiss"));
    message->setParent(viewModel_.get());
    MainWindowViewModel* host = viewModel_.get();
    connect(message, &MessageBoxViewModel::CloseRequested, host,
            [host] { host->SetOverlayViewModelVisible(false); });
    host->SetOverlayViewModel(message);
    host->SetOverlayViewModelVisible(true);
}

void App::ShowSettingsNotice() {
    std::string notice;
    try {
        notice = backend_.GetConfigLoadNotice();
    } catch (const std::exception& e) {
        Log(std::string("The settings notice could not be read: ") + e.what());
    }
    if (notice.empty()) {
        return;
    }
    // Modal over the main window, so that it is read before the settings are changed again.
    MessageBox::Show(window_.data(), QStringLiteral("Settings Not Loaded"), QString::fromStdString(notice),
                     MessageBoxButtons::Ok, MessageBoxIcon::Warning);
}

void App::BindReceiverPane(ReceiverPaneNode& node) {
    auto controller = std::make_shared<RadioDeviceController>(
        backend_, nullptr, &DisplayRouterControllerSingleton::Instance(),
        &ModuleControllerSingleton::Instance(), &AudioAgcProfilesControllerSingleton::Instance());
    auto* pane = new MainRadioViewModel();
    pane->SetId(QString::fromStdString(node.Id.value_or("MainSP")));
    pane->SetTitle(QString::fromStdString(node.Title.value_or("Primary SP")));
    pane->SetBackend(&backend_);
    if (viewModel_) {
        pane->SetDockFactory(&viewModel_->DockFactory());
    }
    pane->SetRadioDeviceController(controller.get());
    if (viewModel_) {
        pane->SetMainWindowViewModel(viewModel_.get());
    }
    panes_.emplace_back(pane);
    // The pane goes first: it leaves its controller's events before the controller ends.
    node.Binding = std::shared_ptr<MainRadioViewModel>(pane, [controller](MainRadioViewModel* p) mutable {
        delete p;
        controller.reset();
    });
}

void App::InstallSignalHandlers() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log("Ctrl-C and termination will not store the layout: no signal pipe");
        return;
    }
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::vector<App::MenuItem> App::DefaultMenu() {
    // Until the main receiver pane brings its own list.
    return {
        {QStringLiteral("About Veltrix"), {}, false, [this] { OpenAboutDialog(); }},
        {{}, {}, true, {}},
        {QStringLiteral("Remote Devices Editor"), {}, false, [this] { OpenServerListDialog(); }},
        {QStringLiteral("Preferences "), {}, false, [this] { OpenGlobalSettingsDialog(); }},
        {{}, {}, true, {}},
        {QStringLiteral("Quit"), QStringLiteral("Ctrl+Q"), false, [this] { quit(); }},
    };
}

void App::SetNativeMenu(const std::vector<NativeMenuItem>& items) {
    std::vector<MenuItem> menu;
    for (const auto& item : items) {
        QPointer<Command> command = item.command;
        const QVariant parameter = item.parameter;
        // The desktop's own quit key stands for the gesture written for other platforms.
        const QString shortcut =
            item.keyGesture == QStringLiteral("Cmd+Q") ? QStringLiteral("Ctrl+Q") : item.keyGesture;
        menu.push_back({item.header, shortcut, false, [command, parameter] {
                            if (command) {
                                command->execute(parameter);
                            }
                        }});
    }
    SetMenuItems(std::move(menu));
}

void App::OpenServerListDialog() {
    // A saved server is a device: the main pane's list shows it without a manual refresh.
    QPointer<MainRadioViewModel> pane = MainPane();
    ApplicationDialogs::OpenServerListDialog(backend_, window_, [pane] {
        if (pane) {
            pane->ServerListSaved();
        }
    });
}

void App::OpenGlobalSettingsDialog() {
    ApplicationDialogs::OpenGlobalSettingsDialog(GlobalSettingsProviderSingleton::Instance(),
                                                 DialogService::MainWindow());
}

void App::OpenAboutDialog() {
    ApplicationDialogs::OpenAboutDialog(DialogService::MainWindow());
}

QVariantList App::menuItems() const {
    QVariantList items;
    for (const auto& item : menu_) {
        items.append(
            QVariantMap{{QStringLiteral("text"), item.separator ? QString() : item.text},
                        {QStringLiteral("shortcut"), item.shortcut},
                        {QStringLiteral("separator"), item.separator},
                        {QStringLiteral("enabled"), !item.separator && static_cast<bool>(item.run)}});
    }
    return items;
}

void App::triggerMenuItem(int index) {
    if (index < 0 || static_cast<size_t>(index) >= menu_.size() || !menu_[index].run) {
        return;
    }
    // Called from QML: an exception would end the program.
    try {
        menu_[index].run();
    } catch (const std::exception& e) {
        Log(std::string("A menu command failed: ") + e.what());
    }
}

void App::SetMenuItems(std::vector<MenuItem> items) {
    menu_ = std::move(items);
    emit menuItemsChanged();
}

void App::quit() {
    if (window_ && window_->isVisible()) {
        window_->close();
    }
    QCoreApplication::quit();
}

void App::OnMainWindowClosing() {
    if (windowClosed_ || !window_) {
        return;
    }
    windowClosed_ = true;
    try {
        windowConfig_ = WindowConfigController::Save(*window_);
        store_.SetApplicationWindowConfig(WindowConfigModel::ToJson(windowConfig_));
    } catch (...) {
        Log("Closing: could not complete \"application_window\"");
    }
    viewModel_->CloseLayout();
}

void App::OnDesktopExit() {
    viewModel_->CloseLayout();
}
