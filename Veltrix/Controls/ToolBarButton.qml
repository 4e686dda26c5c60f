import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// Style class "ToolBar_Button": a flat tool-bar button showing one icon. With a command set the
// button runs it when clicked.
Button {
    id: control
    property string iconKey
    property color iconColor: Theme.iconColor
    property real iconSize: Theme.toolBarIconSize
    property string toolTipText
    property var command: null

    flat: true
    focusPolicy: Qt.NoFocus
    padding: Theme.toolBarPadding
    implicitWidth: Theme.toolBarButtonSize
    implicitHeight: Theme.toolBarButtonSize
    opacity: enabled ? 1.0 : 0.4

    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Icon {
        key: control.iconKey
        color: control.iconColor
        size: control.iconSize
    }
    background: Rectangle {
        radius: 4
        color: control.down ? Theme.color("Brush/ControlBackgroundPressed")
             : control.hovered ? Theme.color("Brush/ControlBackgroundPointerOver") : "transparent"
    }

    onClicked: if (command) command.execute()
}
