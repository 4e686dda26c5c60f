import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// Style class "ToolBar_ToggleButton": a checkable tool-bar button. Bound to a view-model member
// (source and member), the user's toggle writes the member and the button then shows what the
// member holds; a member's change shows at once. Unbound, it keeps its own state.
ToolBarButton {
    id: control
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    readonly property var held: bound ? source[member] : undefined

    checkable: true
    checked: bound ? held === true : false

    onToggled: {
        if (!bound)
            return
        source[member] = checked
        checked = Qt.binding(() => control.held === true)
    }

    background: Rectangle {
        radius: 4
        // Checked, the toggle shows the theme's checked toggle-button look.
        color: control.checked ? (control.down ? Theme.ref("ToggleButtonBackgroundCheckedPressed")
                                  : control.hovered ? Theme.ref("ToggleButtonBackgroundCheckedPointerOver")
                                  : Theme.ref("ToggleButtonBackgroundChecked")) ?? "transparent"
             : control.down ? Theme.ref("Brush/ToolBar.Button.Background.Pressed") ?? "transparent"
             : control.hovered ? Theme.ref("Brush/ToolBar.Button.Background.PointerOver") ?? "transparent"
             : "transparent"
    }
}
