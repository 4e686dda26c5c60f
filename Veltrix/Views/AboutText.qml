import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One of the About dialog's long texts, scrolling in its own 200-high box.
ScrollView {
    id: box
    property alias text: label.text
    Layout.fillWidth: true
    Layout.preferredHeight: 200
    clip: true
    Label {
        id: label
        width: box.availableWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
    }
}
