/*
 * Holds what the main window shows and carries its dock layout from start to shutdown. The
 * constructor builds the dock factory, sets a mirror on it and restores the stored layout; changes
 * are then made in the factory, and rebuilding the mirror brings them to the bindings through
 * LayoutChanged. CloseLayout trims and stores the layout, closes the receivers and saves the
 * settings in guarded steps. A layout reset just clears a flag and asks for shutdown, so it takes
 * effect when CloseLayout reads that flag. The mute and title bar answers depend on the platform.
 */
#include "Veltrix/ViewModels/MainWindowViewModel.h"

#include <QSysInfo>
#include <cstdio>

#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/Models/IGlobalSettingsProvider.h"

namespace {

bool RunsOnLinux() {
    return QSysInfo::kernelType().compare(QStringLiteral("linux"), Qt::CaseInsensitive) == 0;
}

}  // namespace

MainWindowViewModel::MainWindowViewModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (services_.globalSettings) {
        services_.globalSettings->OnRequestRequestDockLayout().Subscribe([this] { ResetDockLayout(); });
    }
    saveLayout_ = true;
    factory_ = std::make_unique<DeviceDockFactory>(services_.layoutProvider, services_.moduleHost,
                                                   services_.bindReceiverPane);
    mirror_ = std::make_unique<DockLayoutMirror>(*factory_);
    // Connected before RestoreLayout, so that a root change during the first rebuild is already
    // passed on. The mirror refers to the factory, which is why it is made second and, being
    // declared later, destroyed first.
    connect(mirror_.get(), &DockLayoutMirror::rootChanged, this, &MainWindowViewModel::LayoutChanged);
    RestoreLayout();
}

MainWindowViewModel::~MainWindowViewModel() = default;

QObject* MainWindowViewModel::Layout() const {
    return mirror_->Root();
}

QString MainWindowViewModel::VeltrixTitle() const {
    return QStringLiteral("Veltrix (") + QString::fromStdString(services_.store.GetBuildHash()) +
           QStringLiteral(")");
}

bool MainWindowViewModel::IsMuted() const {
    return RunsOnLinux() ? false : isMuted_;
}

// On Linux the mute stays false and a write is dropped, so ToggleMuteCommand has no effect there.
// The store is told before the field changes: if it throws, isMuted_ keeps its old value and no
// signal goes out.
void MainWindowViewModel::SetIsMuted(bool value) {
    if (RunsOnLinux() || value == isMuted_) {
        return;
    }
    services_.store.SetAudioMasterMute(value);
    isMuted_ = value;
    emit IsMutedChanged();
}

bool MainWindowViewModel::CustomTitleBarIsVisible() const {
    return !RunsOnLinux();
}

int MainWindowViewModel::MuteColumn() const {
    return QSysInfo::productType() == QStringLiteral("windows") ? 3 : 4;
}

void MainWindowViewModel::SetOverlayViewModel(QObject* value) {
    if (overlay_ != value) {
        overlay_ = value;
        emit OverlayViewModelChanged();
    }
}

void MainWindowViewModel::SetOverlayViewModelVisible(bool value) {
    if (overlayVisible_ != value) {
        overlayVisible_ = value;
        emit OverlayViewModelVisibleChanged();
    }
}

void MainWindowViewModel::LayoutUpdated() {
    mirror_->Rebuild();
}

void MainWindowViewModel::RestoreLayout() {
    const std::string text = services_.store.GetDockWindowConfig();
    // With nothing stored, the factory and the mirror stay as they are. The "null" that a reset
    // stores is not empty, so it does go on to DeserialiseLayout.
    if (text.empty()) {
        return;
    }
    factory_->DeserialiseLayout(text);
    LayoutUpdated();
}

void MainWindowViewModel::SaveLayout() {
    if (!factory_->Root()) {
        return;
    }
    const std::string text = factory_->SerialiseLayout();
    // An empty result is not written, so the layout stored earlier survives.
    if (!text.empty()) {
        services_.store.SetDockWindowConfig(text, "0");
    }
}

void MainWindowViewModel::ResetDockLayout() {
    // Cleared before the request, so that a CloseLayout started from inside the callback already
    // sees it.
    saveLayout_ = false;
    if (services_.requestShutdown) {
        services_.requestShutdown();
    }
}

void MainWindowViewModel::Guarded(const char* step, const std::function<void()>& run) {
    // A store that cannot write must not keep the devices open or lose the other sections, and
    // an exception must not leave through the toolkit's event loop. The failure's text may hold
    // the stored values, so only the step is named.
    try {
        run();
    } catch (...) {
        const std::string message = std::string("Closing: could not complete \"") + step + "\"";
        if (services_.log) {
            services_.log(message);
        } else {
            std::fprintf(stderr, "%s\n", message.c_str());
        }
    }
}

void MainWindowViewModel::CloseAllVRXs() {
    // The panes are collected first and removed afterwards, so the search never walks a tree that
    // is being changed.
    std::vector<DockNode*> panes;
    factory_->FindDocksByPrefix("VRX-", panes);
    for (DockNode* pane : panes) {
        factory_->RemoveDockable(pane);
    }
}

void MainWindowViewModel::CloseSecondarySP() {
    if (DockNode* pane = factory_->Locate("SecondarySP")) {
        factory_->RemoveDockable(pane);
    }
}

void MainWindowViewModel::SetWindowsToTop(RootDockNode& root) {
    bool changed = false;
    for (DockWindowNode* window : root.Windows) {
        if (!window->Topmost) {
            window->Topmost = true;
            changed = true;
        }
    }
    // One announcement covers all the windows, and none is made when they were topmost already.
    if (changed) {
        mirror_->AnnounceTopmost();
    }
}

void MainWindowViewModel::CloseAllDockWindows(RootDockNode&) {
    // The hosts keep the nodes' geometry current as they move, so closing them is all there is;
    // the windows stay in the layout for the next save.
    if (!dockWindowsClosed_) {
        dockWindowsClosed_ = true;
        emit DockWindowsClosedChanged();
    }
}

void MainWindowViewModel::CloseAllMainRadioViews(DockBaseNode& dock) {
    for (DockNode* item : dock.VisibleDockables) {
        // Nested docks are walked recursively. The static_cast relies on IsDock() being true only
        // for nodes derived from DockBaseNode.
        if (item->IsDock()) {
            CloseAllMainRadioViews(static_cast<DockBaseNode&>(*item));
            continue;
        }
        auto* node = dynamic_cast<ReceiverPaneNode*>(item);
        if (!node || !node->Binding) {
            continue;
        }
        IReceiverPaneBinding* pane = node->Binding.get();
        // The additional receivers go before the controller of their pane. Each call has its own
        // guard, so a failure in the first still lets the controller close.
        Guarded("additional receivers", [&] { pane->RemoveChildVirtualReceivers(); });
        Guarded("receiver", [&] { pane->CloseController(); });
        // Declared outside the guarded step because the next one depends on it. If reading the
        // state throws, it stays empty and the module settings are skipped; if only storing it
        // throws, it is already set and the module settings are still saved.
        std::optional<std::string> state;
        Guarded("application_state", [&] {
            state = pane->PrimaryApplicationState();
            if (state) {
                services_.store.SetApplicationStateConfig(*state);
            }
        });
        if (state && services_.moduleHost) {
            Guarded("module_settings", [&] { services_.moduleHost->SaveModuleSettings(); });
        }
    }
}

void MainWindowViewModel::CloseLayout() {
    if (RootDockNode* root = factory_->Root()) {
        // The extra panes leave the tree and the windows become topmost before SaveLayout, because
        // the stored text is made from the tree as it stands then.
        Guarded("additional receivers", [&] { CloseAllVRXs(); });
        Guarded("second tuner", [&] { CloseSecondarySP(); });
        Guarded("floating windows", [&] { SetWindowsToTop(*root); });
        if (saveLayout_) {
            Guarded("dock_window", [&] { SaveLayout(); });
        } else {
            Guarded("dock_window", [&] { services_.store.SetDockWindowConfig("null", "0"); });
            Guarded("application_window", [&] { services_.store.SetApplicationWindowConfig("null"); });
        }
        Guarded("floating windows", [&] { CloseAllDockWindows(*root); });
        // Not wrapped as a whole: the guards inside work per receiver, so one that fails does not
        // keep the next from closing.
        CloseAllMainRadioViews(*root);
    }
    // Outside the root check, so the global settings are saved even when there is no layout.
    if (services_.globalSettings) {
        Guarded("global_settings", [&] { services_.globalSettings->SaveGlobalSettings(); });
    }
}
