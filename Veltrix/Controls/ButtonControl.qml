import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A two-line toggle button: the main text over a smaller second line. A click runs the context's
// FrameBandCommand, when the context has one, with the main text; a toggle by the user is written
// back into buttonChecked.
Item {
    id: control
    property string buttonText: "Band X"
    property string altButtonText: "AM"
    property bool buttonChecked: false
    // The view model whose FrameBandCommand a click runs: QML has no inherited data context.
    property var context: null
    // After the user toggled: a placing view that binds buttonChecked one-way binds it again here.
    signal userToggled

    readonly property color backgroundColour: Theme.color("Color/Button.Background")
    readonly property color checkedColour: Theme.color("Brush/ControlBackgroundPressed")
    readonly property color pressedColour: Theme.color("Brush/ControlBackgroundPressed")
    readonly property color hoverColour: Theme.color("Brush/ControlBackgroundPointerOver")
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
        color: !control.enabled ? control.disabledColour : toggle.checked ? control.checkedColour : toggle.pressed ? control.pressedColour : toggle.hovered ? control.hoverColour : control.backgroundColour
        border.color: control.borderColour
        border.width: 1

        AbstractButton {
            id: toggle
            objectName: "Toggle"
            anchors.fill: parent
            checkable: true
            checked: control.buttonChecked
            enabled: control.enabled
            hoverEnabled: true
            onToggled: {
                control.buttonChecked = toggle.checked;
                control.userToggled();
            }
            onClicked: {
                const command = control.context ? control.context.FrameBandCommand : undefined;
                if (command && command.execute) {
                    command.execute(control.buttonText);
                }
            }
            contentItem: Item {
                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    Text {
                        objectName: "MainText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: control.buttonText
                        textFormat: Text.PlainText
                        color: control.enabled ? "#FFFFFFFF" : control.disabledTextColour
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "AltText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: control.altButtonText
                        textFormat: Text.PlainText
                        color: control.enabled ? "#FFFFFFFF" : control.disabledTextColour
                        font.pixelSize: 9
                    }
                }
            }
        }
    }
}
