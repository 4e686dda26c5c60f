import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// Style class "Dialog_ControlButton": a button of a dialog's button bar. However short its
// label, it is as wide as the theme's minimum, with the bar's padding and a small gap on either
// side; its label stays centred.
Button {
    id: control
    readonly property string styleType: "Button"
    readonly property string styleClass: "Dialog_ControlButton"
    readonly property var buttonMargin: Theme.ref("Thickness/Dialog.ControlButton.Margin") ?? { left: 3, top: 0, right: 3, bottom: 0 }
    readonly property var buttonPadding: Theme.ref("Thickness/Dialog.ControlButton.Padding") ?? { left: 10, top: 5, right: 10, bottom: 5 }
    readonly property real minimumWidth: Theme.ref("Double/Dialog.ControlButton.MinWidth") ?? 100

    leftPadding: buttonPadding.left
    topPadding: buttonPadding.top
    rightPadding: buttonPadding.right
    bottomPadding: buttonPadding.bottom
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth)
    Layout.minimumWidth: minimumWidth
    Layout.fillHeight: true
    Layout.leftMargin: buttonMargin.left
    Layout.topMargin: buttonMargin.top
    Layout.rightMargin: buttonMargin.right
    Layout.bottomMargin: buttonMargin.bottom
}
