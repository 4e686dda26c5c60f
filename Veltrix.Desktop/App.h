#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QVariantList>
#include <functional>
#include <memory>

#include "BackendSettingsStore.h"
#include "DesktopLayoutProvider.h"
#include "Veltrix/Models/WindowConfigModel.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "Veltrix/ViewModels/IApplicationShell.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

class QSocketNotifier;

// The desktop application: creates the window view model and the main window, restores and
// stores the window's placement, carries the application menu and runs the shutdown.
class App : public QObject, public IApplicationShell {
    Q_OBJECT
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY menuItemsChanged)

public:
    struct MenuItem {
        QString text;
        QString shortcut;
        bool separator = false;
        std::function<void()> run;  // empty: shown disabled
    };

    explicit App(veltrix::ICoreRadioBackend& backend, QObject* parent = nullptr);
    ~App() override;

    // False when the main window could not be built.
    bool Start();

    QVariantList menuItems() const;
    Q_INVOKABLE void triggerMenuItem(int index);
    // Quits through the same path as closing the window.
    Q_INVOKABLE void quit();
    // Replaces the application menu (the main receiver pane brings its own list).
    void SetMenuItems(std::vector<MenuItem> items);

    // What the receiver panes ask of the application.
    void SetNativeMenu(const std::vector<NativeMenuItem>& items) override;
    void OpenServerListDialog() override;
    void OpenGlobalSettingsDialog() override;
    void OpenAboutDialog() override;
    void Quit() override { quit(); }

    MainWindowViewModel* ViewModel() const { return viewModel_.get(); }
    QQuickWindow* Window() const { return window_; }
    // The receiver pane bound first (the main one), or null.
    MainRadioViewModel* MainPane() const { return panes_.empty() ? nullptr : panes_.front().data(); }

signals:
    void menuItemsChanged();

private slots:
    void OnMainWindowClosing();
    void OnDesktopExit();

private:
    void InstallSignalHandlers();
    // Shows, once, the engine's notice of a settings file that it could not load and kept aside.
    void ShowSettingsNotice();
    void ShowColourFileNotice();
    // Makes the main receiver pane of a layout built or restored, with the device path it drives.
    void BindReceiverPane(ReceiverPaneNode& node);
    std::vector<MenuItem> DefaultMenu();

    veltrix::ICoreRadioBackend& backend_;
    // The application's theme: built before any view, searched by every key lookup.
    ThemeApplication theme_;
    BackendSettingsStore store_;
    DesktopLayoutProvider layoutProvider_;
    std::unique_ptr<MainWindowViewModel> viewModel_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    WindowConfigModel windowConfig_;
    std::vector<MenuItem> menu_;
    std::vector<QPointer<MainRadioViewModel>> panes_;
    QSocketNotifier* signalNotifier_ = nullptr;
    bool windowClosed_ = false;
};
