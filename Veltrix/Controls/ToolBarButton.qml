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
    // The theme's tool-bar button: its size, its padding and the disabled icon's opacity.
    padding: (Theme.ref("Thickness/ToolBar.Button.Padding") ?? { left: 2 }).left
    implicitWidth: Theme.ref("Double/ToolBar.Button.Size") ?? 32
    implicitHeight: Theme.ref("Double/ToolBar.Button.Size") ?? 32
    opacity: enabled ? 1.0 : Theme.ref("Double/Icon.Opacity.Disabled") ?? 0.4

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
        color: control.down ? Theme.ref("Brush/ToolBar.Button.Background.Pressed") ?? "transparent"
             : control.hovered ? Theme.ref("Brush/ToolBar.Button.Background.PointerOver") ?? "transparent"
             : "transparent"
    }

    onClicked: if (command) command.execute()
}
