import QtQuick
import QtQuick.Layouts
import Veltrix.Controls

// A slider row of the Display pop-up: the slider in column 1 with its read-out beside it.
RowLayout {
    id: row
    property alias slider: rowSlider
    property string member
    property real from: 0
    property real to: 100
    property string sliderName
    property QtObject vm: null

    Layout.column: 1
    Layout.preferredWidth: 200
    spacing: 0

    BoundSlider {
        id: rowSlider
        objectName: row.sliderName
        Layout.fillWidth: true
        Layout.bottomMargin: 5
        source: row.vm
        member: row.member
        from: row.from
        to: row.to
    }
    ValueText { text: row.vm ? row.vm[row.member] : "" }
}
