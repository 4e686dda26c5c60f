import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import "ButtonLook.js" as Look

// A round button in the standard button's colours.
T.RoundButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 6
    icon.width: 16
    icon.height: 16

    contentItem: ButtonContent {
        control: control
        color: control.enabled ? Theme.textColor
                               : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    }

    background: Rectangle {
        objectName: "StyleButtonBackground"
        implicitWidth: 32
        implicitHeight: 32
        radius: control.radius
        visible: !control.flat || control.down || control.checked || control.hovered
        color: Theme.ref(Look.backgroundKey(control.checkable, control.checked, control.enabled,
                                            control.down, control.hovered)) ?? "transparent"
    }

    FocusFrame { control: control }
}
