import QtQuick

// Style class "Dialog_ControlButton": a button of a dialog's button bar. However short its
// label, it is as wide as the theme's minimum, with the bar's padding and a small gap on either
// side; its label stays centred and it takes the bar's height. Checkable, it is the toggle button
// of the same class, of the same size.
DialogButton {
    styleClass: "Dialog_ControlButton"
}
