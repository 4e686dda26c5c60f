import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// The common frame of the program's dialogs: 550 wide, fixed size, content over a button row.
Window {
    id: frame
    property var viewModel: null
    property bool dialogResult: false
    default property alias content: contentArea.data
    property alias buttons: buttonRow.data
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

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            id: contentArea
            objectName: "itemsPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20
        }
        Rectangle {
            objectName: "ControlButtonsPanel"
            Layout.fillWidth: true
            implicitHeight: buttonRow.implicitHeight + 20
            color: Theme.ref("Brush/Dialog.ControlButtonsPanel.Background") ?? "black"
            RowLayout {
                id: buttonRow
                anchors.centerIn: parent
                spacing: 10
            }
        }
    }
}
