#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "Veltrix/Dock/DeviceDockFactory.h"
#include "Veltrix/Dock/DockLayoutMirror.h"
#include "Veltrix/ViewModels/IShellStore.h"

class IGlobalSettingsProvider;
class ModuleController;

// The main window's state: the dock layout (restored at start, stored at shutdown), the title,
// the master mute and the in-window overlay.
class MainWindowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(QObject* Layout READ Layout NOTIFY LayoutChanged)
    Q_PROPERTY(QString VeltrixTitle READ VeltrixTitle CONSTANT)
    Q_PROPERTY(bool IsMuted READ IsMuted WRITE SetIsMuted NOTIFY IsMutedChanged)
    Q_PROPERTY(bool CustomTitleBarIsVisible READ CustomTitleBarIsVisible CONSTANT)
    Q_PROPERTY(int MuteColumn READ MuteColumn CONSTANT)
    Q_PROPERTY(QObject* OverlayViewModel READ OverlayViewModel WRITE SetOverlayViewModel NOTIFY
                   OverlayViewModelChanged)
    Q_PROPERTY(bool OverlayViewModelVisible READ OverlayViewModelVisible WRITE SetOverlayViewModelVisible
                   NOTIFY OverlayViewModelVisibleChanged)
    // Set at shutdown: the floating windows' hosts go away while the windows stay in the layout.
    Q_PROPERTY(bool DockWindowsClosed READ DockWindowsClosed NOTIFY DockWindowsClosedChanged)

public:
    struct Services {
        IShellStore& store;
        ILayoutProvider& layoutProvider;
        // May be null (tests); then nothing is attached to a module host or saved for it.
        ModuleController* moduleHost = nullptr;
        IGlobalSettingsProvider* globalSettings = nullptr;
        DeviceDockFactory::ReceiverPaneBinder bindReceiverPane = {};
        // Where a failed shutdown step is reported; standard error when empty.
        std::function<void(const std::string&)> log = {};
        // Asks the application to quit (a layout reset).
        std::function<void()> requestShutdown = {};
    };

    explicit MainWindowViewModel(Services services, QObject* parent = nullptr);
    ~MainWindowViewModel() override;

    QObject* Layout() const;
    QString VeltrixTitle() const;
    bool IsMuted() const;
    void SetIsMuted(bool value);
    bool CustomTitleBarIsVisible() const;
    int MuteColumn() const;
    QObject* OverlayViewModel() const { return overlay_; }
    void SetOverlayViewModel(QObject* value);
    bool OverlayViewModelVisible() const { return overlayVisible_; }
    void SetOverlayViewModelVisible(bool value);

    bool DockWindowsClosed() const { return dockWindowsClosed_; }

    Q_INVOKABLE void ToggleMuteCommand() { SetIsMuted(!IsMuted()); }

    void RestoreLayout();
    void SaveLayout();
    void ResetDockLayout();
    // Removes the extra receiver panes, stores the layout, closes the floating windows and every
    // receiver, then stores the global settings. Each step runs even when one before it failed.
    void CloseLayout();

    DeviceDockFactory& DockFactory() { return *factory_; }
    DockLayoutMirror& LayoutMirror() { return *mirror_; }
    // The layout changed in the factory; the dock host shows it again.
    void LayoutUpdated();

signals:
    void LayoutChanged();
    void IsMutedChanged();
    void OverlayViewModelChanged();
    void OverlayViewModelVisibleChanged();
    void DockWindowsClosedChanged();

private:
    void Guarded(const char* step, const std::function<void()>& run);
    void CloseAllVRXs();
    void CloseSecondarySP();
    void SetWindowsToTop(RootDockNode& root);
    void CloseAllDockWindows(RootDockNode& root);
    void CloseAllMainRadioViews(DockBaseNode& dock);

    Services services_;
    std::unique_ptr<DeviceDockFactory> factory_;
    std::unique_ptr<DockLayoutMirror> mirror_;
    bool saveLayout_ = true;
    bool isMuted_ = false;
    QObject* overlay_ = nullptr;
    bool overlayVisible_ = false;
    bool dockWindowsClosed_ = false;
};
