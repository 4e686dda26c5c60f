import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The standard toggle switch: on, the accent track with a light knob; off, an outlined empty
// track with a knob in the outline's colour. Disabled, the whole switch is drawn at half
// opacity so that it reads as unavailable in either position.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 4
    spacing: 8
    opacity: enabled ? 1 : 0.5

    readonly property color onFill: Theme.ref("ToggleSwitchFillOn") ?? Theme.ref("SystemAccentColor") ?? "#FF0078D7"
    readonly property color offStroke: Theme.ref("ToggleSwitchStrokeOff") ?? Theme.ref("SystemBaseMediumColor") ?? "#99FFFFFF"
    readonly property color onKnob: Theme.ref("ToggleSwitchKnobFillOn") ?? Theme.ref("SystemBaseHighColor") ?? "white"

    indicator: Rectangle {
        objectName: "SwitchTrack"
        implicitWidth: 40
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? control.onFill
             : Theme.ref(control.hovered ? "ToggleSwitchFillOffPointerOver" : "ToggleSwitchFillOff") ?? "transparent"
        border.width: control.checked ? 0 : 1
        border.color: control.offStroke

        Rectangle {
            objectName: "SwitchKnob"
            readonly property real size: control.down ? 14 : control.hovered ? 12 : 10
            width: size
            height: size
            radius: size / 2
            x: control.checked ? parent.width - width - 5 : 5
            y: (parent.height - height) / 2
            color: control.checked ? control.onKnob : control.offStroke
            Behavior on x {
                enabled: !control.pressed
                NumberAnimation { duration: 100 }
            }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.textColor
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    FocusFrame { control: control }
}
