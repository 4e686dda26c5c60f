import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A tool-bar button: no fill at rest, the tool bar's pointer-over and pressed brushes, and the
// checked toggle-button look while checked.
T.ToolButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6
    icon.width: 18
    icon.height: 18

    contentItem: ButtonContent {
        control: control
        color: !control.enabled ? Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
             : control.checked ? Theme.ref("ToggleButtonForegroundChecked") ?? Theme.iconColor
             : Theme.iconColor
    }

    background: Rectangle {
        objectName: "StyleButtonBackground"
        implicitWidth: Theme.toolBarButtonSize
        implicitHeight: Theme.toolBarButtonSize
        radius: 4
        color: !control.enabled ? "transparent"
             : control.checked ? (control.down ? Theme.ref("ToggleButtonBackgroundCheckedPressed")
                                  : control.hovered ? Theme.ref("ToggleButtonBackgroundCheckedPointerOver")
                                  : Theme.ref("ToggleButtonBackgroundChecked")) ?? "transparent"
             : control.down ? Theme.ref("Brush/ToolBar.Button.Background.Pressed") ?? "transparent"
             : control.hovered ? Theme.ref("Brush/ToolBar.Button.Background.PointerOver") ?? "transparent"
             : "transparent"
    }

    FocusFrame { control: control }
}
