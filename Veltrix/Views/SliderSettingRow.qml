import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Ui

// A side-bar row with a slider and its read-out: the slider writes whole numbers of its member;
// with ticks it snaps to steps of 1.
SettingRow {
    id: row
    property QtObject source: null
    property string member
    property real from: 0
    property real to: 100
    property bool ticks: false
    property real valueWidth: 40
    property alias slider: slider
    property alias valueText: valueText

    BoundSlider {
        id: slider
        objectName: row.objectName.length > 0 ? row.objectName + "Slider" : ""
        Layout.fillWidth: true
        source: row.source
        member: row.member
        from: row.from
        to: row.to
        snapMode: row.ticks ? Slider.SnapAlways : Slider.NoSnap
    }
    Label {
        id: valueText
        Layout.preferredWidth: row.valueWidth
        Layout.alignment: Qt.AlignVCenter
        horizontalAlignment: Text.AlignRight
        padding: 10
        text: row.source && row.member.length > 0 ? row.source[row.member] : ""
        color: Theme.textColor
    }
}
