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

    // A new list resets the selection to its first entry behind the binding's back: the member
    // is shown again (the pane's stored mode showed as the first one before a start).
    function showHeld() {
        if (bound)
            currentIndex = Qt.binding(() => control.held)
    }
    onModelChanged: showHeld()
    onCountChanged: showHeld()

    onActivated: (index) => {
        if (!bound)
            return
        source[member] = index
        currentIndex = Qt.binding(() => control.held)
    }
}
