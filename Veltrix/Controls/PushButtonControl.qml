import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// A one-line push button that runs its own command, inside a rounded border that draws no outline.
// While the pointer is over it the border takes hoverOverBrush; the theme's key for it is
// undefined in the applied theme, so an unset brush clears the border's background on hover and
// the button inside keeps its own look.
Item {
    id: control
    property string buttonText: "1"
    property var buttonCommand: null
    property var hoverOverBrush: Theme.ref("Brush/ControlBackgroundPointerOver")
    property real margin: 0
    // A local background (the keypad's Enter and unit keys) replaces the theme's.
    property var background: undefined

    readonly property color baseBackground: background ?? Theme.ref("Color/Button.Background") ?? "transparent"
    readonly property var pressedBackground: button.pressed ? Theme.ref("Brush/ControlBackgroundPressed") : undefined
    readonly property color effectiveBackground: pressedBackground ?? baseBackground
    readonly property color foreground: (button.pressed ? Theme.ref("Brush/ControlForeground") : undefined) ?? "#FFFFFFFF"

    implicitWidth: 60
    implicitHeight: 50

    Rectangle {
        id: root
        objectName: "Root"
        anchors.fill: parent
        anchors.margins: control.margin
        radius: 8
        border.width: 0
        border.color: Theme.ref("Color/Control.Border") ?? "transparent"
        color: !control.enabled ? (Theme.ref("Brush/ControlBackgroundPointerOver") ?? control.effectiveBackground)
             : button.hovered ? (control.hoverOverBrush ?? "transparent")
             : control.effectiveBackground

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
            background: Rectangle {
                objectName: "ButtonBackground"
                radius: 4
                color: !button.enabled ? Theme.ref("ButtonBackgroundDisabled") ?? control.effectiveBackground
                     : button.pressed ? Theme.ref("ButtonBackgroundPressed") ?? control.effectiveBackground
                     : button.hovered ? Theme.ref("ButtonBackgroundPointerOver") ?? control.effectiveBackground
                     : control.effectiveBackground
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
                        color: button.enabled ? control.foreground : Theme.ref("TextControlForegroundDisabled") ?? control.foreground
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
