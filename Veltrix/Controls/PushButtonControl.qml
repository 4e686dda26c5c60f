import QtQuick
import QtQuick.Controls

// A one-line push button that runs its own command. While the pointer is over it the frame takes
// hoverOverBrush; the theme names no such brush, so by default the key keeps its background.
Item {
    id: control
    property string buttonText: "1"
    property var buttonCommand: null
    property color hoverOverBrush: "transparent"

    readonly property color backgroundColour: "#2B2F36"
    readonly property color pressedColour: "#4A5058"
    readonly property color borderColour: "#5A606A"
    readonly property color disabledTextColour: "#80FFFFFF"

    implicitWidth: 60
    implicitHeight: 50

    Rectangle {
        id: root
        objectName: "Root"
        anchors.fill: parent
        radius: 8
        color: button.pressed ? control.pressedColour : button.hovered && control.hoverOverBrush.a > 0 ? control.hoverOverBrush : control.backgroundColour
        border.color: control.borderColour
        border.width: 1

        AbstractButton {
            id: button
            objectName: "ButtonRoot"
            anchors.fill: parent
            enabled: control.enabled
            hoverEnabled: true
            onClicked: {
                if (control.buttonCommand && control.buttonCommand.execute) {
                    control.buttonCommand.execute();
                }
            }
            contentItem: Item {
                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    Text {
                        objectName: "TextRoot"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: control.buttonText
                        textFormat: Text.PlainText
                        color: control.enabled ? "#FFFFFFFF" : control.disabledTextColour
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
