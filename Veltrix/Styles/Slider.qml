import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The standard slider: the part up to the value in the accent colour, the rest in the faint
// track colour, a round thumb with an accent centre.
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)
    padding: 6

    readonly property color valueFill: !enabled ? Theme.ref("SliderTrackValueFillDisabled") ?? Theme.ref("SystemBaseMediumLowColor") ?? "#66FFFFFF"
                                       : Theme.ref("SliderTrackValueFill") ?? Theme.ref("SystemAccentColor") ?? "#FF0078D7"
    readonly property color trackFill: Theme.ref("SliderTrackFill") ?? Theme.ref("SystemBaseMediumLowColor") ?? "#66FFFFFF"

    handle: Rectangle {
        objectName: "SliderThumb"
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 20
        implicitHeight: 20
        radius: width / 2
        color: Theme.ref("SliderThumbBackground") ?? Theme.ref("ButtonBackgroundPointerOver") ?? "#FF454545"
        border.width: 1
        border.color: Theme.ref("Brush/Control.Border") ?? "transparent"
        Rectangle {
            readonly property real size: control.pressed ? 10 : control.hovered ? 14 : 12
            anchors.centerIn: parent
            width: size
            height: size
            radius: size / 2
            color: control.valueFill
        }
    }

    background: Item {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.horizontal ? 200 : 20
        implicitHeight: control.horizontal ? 20 : 200
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight

        Rectangle {
            objectName: "SliderTrack"
            anchors.centerIn: parent
            width: control.horizontal ? parent.width : 4
            height: control.horizontal ? 4 : parent.height
            radius: 2
            color: control.trackFill
        }
        Rectangle {
            objectName: "SliderValueFill"
            readonly property real reach: control.horizontal
                ? control.handle.width / 2 + control.visualPosition * (parent.width - control.handle.width)
                : control.handle.height / 2 + control.visualPosition * (parent.height - control.handle.height)
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : reach
            width: control.horizontal ? reach : 4
            height: control.horizontal ? 4 : parent.height - reach
            radius: 2
            color: control.valueFill
        }
    }

    FocusFrame { control: control }
}
