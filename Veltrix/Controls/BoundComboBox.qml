import QtQuick
import QtQuick.Controls

// A drop-down list whose selected index is a view-model member (source and member): the user's
// choice is written to the member, then the list shows what the member holds (a refused choice
// springs back).
ComboBox {
    id: control
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    readonly property int held: bound && source[member] !== undefined ? source[member] : -1

    currentIndex: held

    onActivated: (index) => {
        if (!bound)
            return
        source[member] = index
        currentIndex = Qt.binding(() => control.held)
    }
}
