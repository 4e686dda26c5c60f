import QtQuick
import QtQuick.Controls

// A switch without captions whose on-state is a view-model member (source and member): the
// user's toggle writes the member, then the switch shows what the member holds.
Switch {
    id: control
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    readonly property bool held: bound ? source[member] === true : false

    checked: held

    onToggled: {
        if (!bound)
            return
        source[member] = checked
        checked = Qt.binding(() => control.held)
    }
}
