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

    styleType: "ToggleButton"
    styleClass: "ToolBar_ToggleButton"
    checkable: true
    checked: bound ? held === true : false

    onToggled: {
        if (!bound)
            return
        source[member] = checked
        checked = Qt.binding(() => control.held === true)
    }
}
