import QtQuick

// Style class "Dialog_AccentControlButton": the control button a dialog stresses. It has the
// control button's size, but not its height in the bar, and shows the accent brushes only while
// it has the keyboard focus; without the focus it looks like every other button.
DialogButton {
    styleClass: "Dialog_AccentControlButton"
    faceFromRows: true
}
