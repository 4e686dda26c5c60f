import QtQuick
import QtQuick.Controls
import QtQuick.Window

// The main window: the application menu (Linux shows no native one) over the main view.
ApplicationWindow {
    id: window
    objectName: "MainWindowView"
    property var viewModel: null
    property var application: null

    title: viewModel ? viewModel.VeltrixTitle : "Veltrix"
    minimumWidth: 1234
    minimumHeight: 651
    width: 1234
    height: 651
    color: "#1e1e1e"
    palette.window: "#1e1e1e"
    palette.windowText: "#e0e0e0"
    palette.base: "#2d2d2d"
    palette.text: "#e0e0e0"
    palette.button: "#2d2d2d"
    palette.buttonText: "#e0e0e0"

    menuBar: MenuBar {
        objectName: "ApplicationMenuBar"
        Menu {
            title: "Veltrix"
            Repeater {
                model: window.application ? window.application.menuItems : []
                delegate: MenuItem {
                    required property var modelData
                    required property int index
                    text: modelData.text
                    enabled: modelData.enabled
                    height: modelData.separator ? 8 : implicitHeight
                    onTriggered: window.application.triggerMenuItem(index)
                }
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Quit]
        context: Qt.ApplicationShortcut
        onActivated: if (window.application) window.application.quit()
    }

    MainView {
        anchors.fill: parent
        anchors.margins: 4
        viewModel: window.viewModel
    }
}
