import QtQuick
import QtQuick.Controls

// A slider whose value is a view-model member (source and member): each move by the user writes
// the value rounded to the nearest whole number, then the slider shows what the member holds.
Slider {
    id: control
    property QtObject source: null
    property string member
    readonly property bool bound: source !== null && member.length > 0
    readonly property real held: bound && source[member] !== undefined ? Number(source[member]) : 0

    value: held
    stepSize: 1
    snapMode: Slider.SnapAlways

    onMoved: {
        if (!bound)
            return
        source[member] = Math.round(value)
        value = Qt.binding(() => control.held)
    }
}
