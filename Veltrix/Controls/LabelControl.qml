import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A one-line label on the application's label background.
Rectangle {
    id: control
    property string labelText: "Warning"

    color: Theme.color("DefaultLabelBrush")
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label
        objectName: "Label"
        anchors.verticalCenter: parent.verticalCenter
        padding: 5
        text: control.labelText
        textFormat: Text.PlainText
        color: "#FFFFFFFF"
        font.pixelSize: 12
    }
}
