import QtQuick

// Style class "InPlaceAction_ToggleButton" (and its sizes): the checkable in-place action, tinted
// while checked as well.
InPlaceActionButton {
    styleType: "ToggleButton"
    checkable: true
}
