import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Controls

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
    // The read-out's style class: "" or "Dialog_TextBlock" (its size, margin and wrapping at words).
    property string valueClass: ""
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
        readonly property string styleClass: row.valueClass
        readonly property bool dialogText: styleClass === "Dialog_TextBlock"
        readonly property var textMargin: Theme.ref("Thickness/Dialog.TextBlock.Margin")
                                          ?? { left: 0, top: 0, right: 0, bottom: 6 }
        Layout.preferredWidth: row.valueWidth
        Layout.alignment: Qt.AlignVCenter
        Layout.bottomMargin: dialogText ? textMargin.bottom : 0
        horizontalAlignment: Text.AlignRight
        padding: 10
        text: row.source && row.member.length > 0 ? row.source[row.member] : ""
        textFormat: Text.PlainText
        // The class wraps its texts, but a number is one word: split into lines it would read as
        // two numbers ("1000" in the 50-pixel column of a low cut came out as 100 over 0).
        wrapMode: dialogText ? Text.WordWrap : Text.NoWrap
        color: Theme.textColor
        Binding on font.pixelSize {
            when: valueText.dialogText
            value: Theme.ref("Double/Dialog.TextBlock.FontSize") ?? 14
        }
    }
}
