import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles
import Veltrix.Ui

// The common frame of the program's dialogs: 550 wide, fixed size, content (style class
// "Dialog_ContentPanel_WithHeader": the theme's distance from the window edge) over the bar of
// control buttons ("Dialog_ControlButtonsPanel").
Window {
    id: frame
    property var viewModel: null
    property bool dialogResult: false
    default property alias content: contentArea.data
    property alias buttons: buttonsPanel.buttons
    property int frameHeight: 600
    // No taller than the screen: on an 800 by 600 screen the buttons at the bottom stay reachable.
    readonly property int shownHeight: Screen.desktopAvailableHeight > 0
                                        ? Math.min(frameHeight, Screen.desktopAvailableHeight) : frameHeight

    flags: Qt.Dialog
    width: 550
    height: shownHeight
    minimumWidth: 550
    maximumWidth: 550
    minimumHeight: shownHeight
    maximumHeight: shownHeight
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? "black"
    palette.window: color
    palette.windowText: Theme.textColor
    palette.base: Theme.ref("TextControlBackground") ?? "black"
    palette.text: Theme.textColor
    palette.button: Theme.ref("Color/Button.Background") ?? "black"
    palette.buttonText: Theme.textColor

    readonly property var contentMargin: Theme.ref("Thickness/Dialog.ContentPanel.Padding.WithHeader")
                                         ?? { left: 22, top: 15, right: 22, bottom: 15 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            id: contentArea
            objectName: "itemsPanel"
            readonly property string styleClass: "Dialog_ContentPanel_WithHeader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: frame.contentMargin.left
            Layout.topMargin: frame.contentMargin.top
            Layout.rightMargin: frame.contentMargin.right
            Layout.bottomMargin: frame.contentMargin.bottom
        }
        DialogButtonsPanel {
            id: buttonsPanel
            objectName: "ControlButtonsPanel"
        }
    }
}
