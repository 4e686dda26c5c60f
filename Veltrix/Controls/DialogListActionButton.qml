import QtQuick

// Style class "Dialog_ListActionButton": a button acting on a list beside it (add, remove),
// aligned to the right of the space its layout gives it, at least the theme's list-action width.
DialogButton {
    styleClass: "Dialog_ListActionButton"
}
