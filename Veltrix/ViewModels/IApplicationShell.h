#pragma once

#include <QString>
#include <QVariant>
#include <vector>

class Command;

// What the receiver pane asks of the application: its native menu, its dialogs and quitting.
class IApplicationShell {
public:
    struct NativeMenuItem {
        QString header;
        Command* command = nullptr;
        QVariant parameter;
        QString keyGesture;
    };

    virtual ~IApplicationShell() = default;
    // Clears the application menu and fills it with the items in order.
    virtual void SetNativeMenu(const std::vector<NativeMenuItem>& items) = 0;
    virtual void OpenServerListDialog() = 0;
    virtual void OpenGlobalSettingsDialog() = 0;
    virtual void OpenAboutDialog() = 0;
    // Shuts the program down through the main window's closing sequence (exit code 0).
    virtual void Quit() = 0;
};
