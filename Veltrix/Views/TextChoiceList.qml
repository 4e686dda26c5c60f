import QtQuick
import QtQuick.Controls

// A drop-down list whose selection is the chosen entry's text, a view-model member (source and
// member): the user's choice writes the text, then the list shows what the member holds.
ComboBox {
    id: control
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    readonly property string held: bound && source[member] !== undefined ? source[member] : ""

    currentIndex: model ? model.indexOf(held) : -1

    onActivated: (index) => {
        if (!bound)
            return
        source[member] = textAt(index)
        currentIndex = Qt.binding(() => control.model ? control.model.indexOf(control.held) : -1)
    }
}
