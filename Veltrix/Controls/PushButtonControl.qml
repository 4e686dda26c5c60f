import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A one-line push button that runs its own command. While the pointer is over it the frame takes
// hoverOverBrush, the theme's pointer-over brush unless the placing view gives another; a
// transparent brush keeps the key's background.
Item {
    id: control
    property string buttonText: "1"
    property var buttonCommand: null
    property color hoverOverBrush: Theme.color("Brush/ControlBackgroundPointerOver")

    readonly property color backgroundColour: Theme.color("Color/Button.Background")
    readonly property color pressedColour: Theme.color("Brush/ControlBackgroundPressed")
    readonly property color disabledColour: Theme.color("Brush/ControlBackgroundDisabled")
    readonly property color borderColour: Theme.color("Color/Control.Border")
    readonly property color disabledTextColour: Theme.color("Brush/ControlForegroundDisabled")

    implicitWidth: 60
    implicitHeight: 50

    Rectangle {
        id: root
        objectName: "Root"
        anchors.fill: parent
        radius: 8
        color: !control.enabled ? control.disabledColour : button.pressed ? control.pressedColour : button.hovered && control.hoverOverBrush.a > 0 ? control.hoverOverBrush : control.backgroundColour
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
