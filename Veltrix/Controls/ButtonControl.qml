import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A two-line toggle button: the main text over a smaller second line. A click runs the context's
// FrameBandCommand, when the context has one, with the main text; a toggle by the user is written
// back into buttonChecked. The rounded outer border draws no outline and sits `margin` inside the
// control, so a placing view's margin counts twice; the inner toggle button shows its own
// pointer-over, pressed and checked looks from the theme.
Item {
    id: control
    property string buttonText: "Band X"
    property string altButtonText: "AM"
    property bool buttonChecked: false
    // The view model whose FrameBandCommand a click runs: QML has no inherited data context.
    property var context: null
    property real margin: 0
    // After the user toggled: a placing view that binds buttonChecked one-way binds it again here.
    signal userToggled

    // The control's own state looks name keys the applied theme leaves undefined: where one gives
    // nothing, the control keeps its base look.
    readonly property color baseBackground: Theme.ref("Color/Button.Background") ?? "transparent"
    readonly property var stateBackground: !enabled ? Theme.ref("Brush/ControlBackgroundDisabled")
                                         : toggle.pressed ? Theme.ref("Brush/ControlBackgroundPressed")
                                         : toggle.hovered ? Theme.ref("Brush/ControlBackgroundPointerOver")
                                         : undefined
    readonly property var stateForeground: !enabled ? Theme.ref("Brush/ControlForegroundDisabled")
                                         : toggle.pressed || toggle.hovered ? Theme.ref("Brush/ControlForeground")
                                         : undefined
    readonly property color background: stateBackground ?? baseBackground
    readonly property color foreground: stateForeground ?? "#FFFFFFFF"
    readonly property color borderBrush: Theme.ref("Color/Control.Border") ?? "transparent"

    implicitWidth: 60
    implicitHeight: 50

    Rectangle {
        id: root
        objectName: "Root"
        anchors.fill: parent
        anchors.margins: control.margin
        radius: 8
        color: control.background
        border.color: control.borderBrush
        border.width: 0

        AbstractButton {
            id: toggle
            objectName: "Toggle"
            anchors.fill: parent
            padding: 5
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
            background: Rectangle {
                objectName: "ToggleBackground"
                radius: 4
                color: {
                    if (!toggle.enabled)
                        return toggle.checked ? Theme.ref("ToggleButtonBackgroundCheckedDisabled") ?? control.background
                                              : Theme.ref("ToggleButtonBackgroundDisabled") ?? control.background;
                    if (toggle.checked)
                        return toggle.pressed ? Theme.ref("ToggleButtonBackgroundCheckedPressed") ?? control.background
                             : toggle.hovered ? Theme.ref("ToggleButtonBackgroundCheckedPointerOver") ?? control.background
                             : Theme.ref("ToggleButtonBackgroundChecked") ?? control.background;
                    return toggle.pressed ? Theme.ref("ToggleButtonBackgroundPressed") ?? control.background
                         : toggle.hovered ? Theme.ref("ToggleButtonBackgroundPointerOver") ?? control.background
                         : control.background;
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
                        color: toggle.enabled ? control.foreground : Theme.ref("TextControlForegroundDisabled") ?? control.foreground
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "AltText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: control.altButtonText
                        textFormat: Text.PlainText
                        color: toggle.enabled ? control.foreground : Theme.ref("TextControlForegroundDisabled") ?? control.foreground
                        font.pixelSize: 9
                    }
                }
            }
        }
    }
}
