import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The keyboard focus of a control: a frame in the theme's strongest text colour over the
// control's edge, shown while the focus came by the keyboard (Tab, Backtab, a shortcut) and not
// after a click, so that a user who works by keys sees where the next key goes.
Rectangle {
    id: frame
    required property T.Control control

    objectName: "FocusFrame"
    anchors.fill: parent
    z: 100
    visible: control.visualFocus && control.enabled
    color: "transparent"
    radius: 2
    border.width: 2
    border.color: Theme.ref("SystemBaseHighColor") ?? "white"
}
