// The receiver pane's menus (its own items and those modules add) and the overlays it shows:
// messages and the login box.

#include "Veltrix/ViewModels/MainRadioViewModel.h"

#include <QDebug>

#include <algorithm>
#include <exception>

#include "Veltrix.Shared/ViewModels/LoginBoxViewModel.h"
#include "Veltrix.Shared/ViewModels/MessageBoxViewModel.h"
#include "Veltrix/Controllers/ModuleController.h"
#include "Veltrix/ViewModels/MainRadioViewModelShared.h"
#include "Veltrix/ViewModels/MainWindowViewModel.h"

using namespace main_radio_shared;

// --- module host requests ---

namespace {
// A header of "-" marks a separator, which needs no command. Module entries are later removed by
// comparing the "header" value, so that key must stay the same in both places.
QVariantMap ToolBarItem(const QString& header, Command* command, const QVariant& parameter = {}) {
    return {{QStringLiteral("header"), header},
            {QStringLiteral("command"), QVariant::fromValue<QObject*>(command)},
            {QStringLiteral("parameter"), parameter},
            {QStringLiteral("separator"), header == QStringLiteral("-")}};
}
}  // namespace

void MainRadioViewModel::BuildMenus() {
    // A second run would wrap the fixed items around a list that already contains them.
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
    // Module entries follow "About Veltrix" directly. ModuleController_OnRequestAddToMenu relies
    // on this order when it derives the native position from the tool bar position.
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
    // Example with the menus built and no module yet: the tool bar has 6 items, so the entry goes
    // to 6 - 4 = 2, after "Remote Devices". The native position is 2 - 1 = 1, right after "About
    // Veltrix". A second module gets 3 and 2, so entries keep the order in which they were added.
    const qsizetype position = menuItems_.isEmpty() ? 0 : menuItems_.size() - kModuleMenuPosition;
    menuItems_.insert(position, ToolBarItem(text, ModuleMenuCommand_, text));
    // "Open IQ File…" heads the tool bar's menu only; the native menu has "About Veltrix" there.
    constexpr qsizetype kToolBarOnlyItems = 1;
    // The position is held between 0 and the native list's size, because the two lists differ in
    // length and an iterator outside the list would be invalid.
    const auto nativePosition = std::min(
        static_cast<size_t>(std::max<qsizetype>(position - kToolBarOnlyItems, 0)), nativeMenuItems_.size());
    nativeMenuItems_.insert(nativeMenuItems_.begin() + static_cast<std::ptrdiff_t>(nativePosition),
                            {text, ModuleMenuCommand_, text, {}});
    emit MainRadioMenuItemsChanged();
    UpdateNativeMenu();
}

void MainRadioViewModel::ModuleController_OnRequestRemoveFromMenu(const std::string& name) {
    const QString text = QString::fromStdString(name);
    // Entries are matched by their text alone, so every item with this header goes, from both
    // lists. A name that is not listed changes nothing and raises no signal.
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
    // The menu can only be opened through the concrete controller. With no host, or one of another
    // type, the click does nothing.
    auto* host = dynamic_cast<ModuleController*>(services_.moduleHost);
    if (!host) {
        return;
    }
    // The callback holds its own copy of the text, so it stays valid if the host reports after
    // this method has returned.
    host->OpenMenu(text.toStdString(), [text](const std::exception_ptr& error) {
        if (!error) {
            return;
        }
        try {
            // An exception pointer reveals its content only when rethrown. The catch-all below
            // keeps a module error not derived from std::exception from leaving the callback.
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            qWarning().noquote() << "The menu item" << text << "failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "The menu item" << text << "failed";
        }
    });
}

void MainRadioViewModel::OnCloseClick() {
    // The pointer is loaded once, so the check and the call use the same shell.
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
        // Changing device while running takes two start requests: the first stops the old device,
        // then the selection changes, and the second starts the new one. A request for the device
        // already selected starts it if it is stopped and leaves it alone if it is running.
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
    // Callers must have checked mainWindow_. The previous overlay is fetched before it is
    // replaced, as afterwards the window no longer gives access to it.
    QObject* previous = mainWindow_->OverlayViewModel();
    // The window becomes the overlay's owner, so an overlay still shown at the end is destroyed
    // with the window.
    overlay->setParent(mainWindow_);
    mainWindow_->SetOverlayViewModel(overlay);
    mainWindow_->SetOverlayViewModelVisible(true);
    // Only an overlay that the window owns is deleted here. Deletion is deferred because this call
    // can come from one of that overlay's own signal handlers, for example when a login's new
    // start brings up another box.
    if (previous && previous != overlay && previous->parent() == mainWindow_) {
        previous->deleteLater();
    }
}

void MainRadioViewModel::HideOverlay() {
    if (mainWindow_) {
        // The overlay is hidden but not destroyed; it stays with the window until ShowOverlay
        // replaces it.
        mainWindow_->SetOverlayViewModelVisible(false);
    }
}

void MainRadioViewModel::MessageBox(const QString& title, const QString& text, const QString& okText) {
    if (!mainWindow_) {
        return;
    }
    auto* message = new MessageBoxViewModel(title, text, okText);
    // With the pane as context, the connection ends when either the pane or the message is
    // destroyed, so a closing box cannot call into a pane that is gone.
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
        // With the name or the password empty, the request is ignored and the box stays open for
        // the user to complete.
        if (login->LoginUsername().isEmpty() || login->LoginPassword().isEmpty() || !controller_) {
            return;
        }
        lastLoginUsername_ = login->LoginUsername();
        // Both credentials must be in the controller before Start, which makes the new attempt.
        controller_->SetUserName(login->LoginUsername().toStdString());
        controller_->SetPassword(login->LoginPassword().toStdString());
        // Hidden before the start: a failure reported during Start may show a new overlay, which a
        // later hide would remove from view.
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

// Nothing is resumed here. The box makes a new start when the user submits it, and the flag only
// tells it whether to show that the previous login was refused.
void MainRadioViewModel::RadioDeviceController_OnAuthenticationRequired(bool failed) {
    LoginBox(failed);
}
