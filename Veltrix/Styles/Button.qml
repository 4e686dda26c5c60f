import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import "ButtonLook.js" as Look

// The standard push button, and the toggle button when checkable: the theme's button keys by
// state, the border a light top edge over a dark bottom edge. A flat button shows a fill only
// while it is pressed, under the pointer or checked.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    // Bound to padding, so that a view's own padding reaches every side.
    padding: 6
    horizontalPadding: padding + 2
    spacing: 6
    icon.width: 16
    icon.height: 16

    readonly property string backgroundKey: Look.backgroundKey(checkable, checked, enabled, down, hovered)
    readonly property bool showsFill: !flat || down || checked || hovered

    contentItem: ButtonContent {
        control: control
        // A checked toggle's text stands on the checked fill in the checked text colour.
        color: !control.enabled ? Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
             : control.checkable && control.checked ? Theme.ref("ToggleButtonForegroundChecked") ?? Theme.textColor
             : Theme.textColor
    }

    background: BorderFill {
        objectName: "StyleButtonBackground"
        implicitWidth: 40
        implicitHeight: 32
        visible: control.showsFill
        fill: Theme.ref(control.backgroundKey) ?? "transparent"
        borderBrush: control.flat ? undefined
                     : Theme.ref(Look.borderKey(control.checkable, control.checked, control.enabled,
                                                control.down, control.hovered))
    }

    FocusFrame { control: control }
}
