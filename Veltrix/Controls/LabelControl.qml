import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A one-line label on the application's label background.
Rectangle {
    id: control
    property string labelText: "Warning"

    color: Theme.ref("DefaultLabelBrush") ?? "transparent"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Label {
        id: label
        objectName: "Label"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        horizontalAlignment: Text.AlignHCenter
        padding: 5
        text: control.labelText
        textFormat: Text.PlainText
        color: "#FFFFFFFF"
        font.pixelSize: 12
        background: Rectangle { color: control.color }
    }
}
