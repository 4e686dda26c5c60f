import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Veltrix.Themes
import Veltrix.Styles as Styles

// The main window: the application menu (Linux shows no native one) over the main view.
ApplicationWindow {
    id: window
    objectName: "MainWindowView"
    property var viewModel: null
    property var application: null

    title: viewModel ? viewModel.VeltrixTitle : "Veltrix"
    // Small enough for an 800 by 600 screen: the panes shrink, the tool bars overflow into their
    // "⋯" pop-ups and the side bars scroll.
    minimumWidth: 640
    minimumHeight: 480
    // Never larger than the screen (without a window manager nothing maximises the window).
    width: Math.min(1024, Math.max(minimumWidth, Screen.desktopAvailableWidth))
    height: Math.min(700, Math.max(minimumHeight, Screen.desktopAvailableHeight))
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? "black"
    palette.window: color
    palette.windowText: Theme.textColor
    palette.base: Theme.ref("TextControlBackground") ?? "black"
    palette.text: Theme.textColor
    palette.button: Theme.ref("Color/Button.Background") ?? "black"
    palette.buttonText: Theme.textColor

    menuBar: MenuBar {
        objectName: "ApplicationMenuBar"
        Menu {
            title: "Veltrix"
            Repeater {
                model: window.application ? window.application.menuItems : []
                delegate: MenuItem {
                    id: menuEntry
                    required property var modelData
                    required property int index
                    objectName: modelData.separator ? "ApplicationMenuSeparator" : "ApplicationMenuEntry" + index
                    text: modelData.text
                    enabled: modelData.enabled
                    height: modelData.separator ? 11 : implicitHeight
                    // The entry's key (Quit's Ctrl+Q) at the right; a separator is drawn as the
                    // menus' own separators are: the half-transparent menu line inside a margin of 5.
                    contentItem: Item {
                        implicitWidth: entryText.implicitWidth + (entryKey.text ? entryKey.implicitWidth + 40 : 0)
                        implicitHeight: menuEntry.modelData.separator ? 1 : entryText.implicitHeight
                        Rectangle {
                            objectName: "SeparatorLine"
                            visible: menuEntry.modelData.separator
                            x: 5 - menuEntry.leftPadding
                            y: 5 - menuEntry.topPadding
                            width: menuEntry.width - 10
                            height: 1
                            opacity: 0.5
                            color: Theme.ref("SystemControlForegroundBaseMediumLowBrush") ?? "gray"
                        }
                        Text {
                            id: entryText
                            visible: !menuEntry.modelData.separator
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: menuEntry.text
                            textFormat: Text.PlainText
                            font: menuEntry.font
                            color: menuEntry.enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? "gray"
                        }
                        Text {
                            id: entryKey
                            objectName: "MenuShortcut"
                            visible: !menuEntry.modelData.separator && text.length > 0
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: menuEntry.modelData.shortcut ? menuEntry.modelData.shortcut : ""
                            font: menuEntry.font
                            color: Theme.ref("Brush/Dialog.TextBlock.Foreground.Description") ?? Theme.textColor
                        }
                    }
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
