import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// A time-of-day field of two tumblers, hours and minutes, inside the style's control border. time
// is in ticks of 100 ns since midnight; a turn of either tumbler reports the new time (seconds
// dropped) through timeModified. Besides a drag, a notch of the wheel, a click on the hour or
// minute shown above or below, or an arrow key steps a tumbler; those steps are reported as the
// new time, and the tumbler follows the time its owner then sets (which keeps it bound to time).
Item {
    id: control
    property real time: 0
    signal timeModified(real time)

    readonly property real ticksPerMinute: 600000000
    readonly property int hour: Math.floor(time / (60 * ticksPerMinute)) % 24
    readonly property int minute: Math.floor(time / ticksPerMinute) % 60
    // The style's time picker border ({left, top, right, bottom}), the same width on every side.
    readonly property var borderThickness: Theme.ref(Styles.StyleSheet.resolve("TimePicker", [], 0, "",
                                                                               "BorderThickness").text)
                                           ?? ({ left: 1, top: 1, right: 1, bottom: 1 })
    readonly property real borderWidth: borderThickness.left ?? 1

    // Whole pixels, so that the border is drawn crisp on every side.
    implicitWidth: Math.ceil(tumblers.implicitWidth) + 2 * borderWidth
    implicitHeight: 90

    function timeOf(h, m) {
        return (h * 60 + m) * ticksPerMinute
    }

    function report() {
        const t = timeOf(hours.currentIndex, minutes.currentIndex)
        if (Math.floor(t / ticksPerMinute) !== Math.floor(time / ticksPerMinute))
            timeModified(t)
    }

    // Steps a tumbler by steps items (wrapping round) and reports the time that gives.
    function step(tumbler, steps) {
        const count = tumbler.count
        if (count <= 0 || steps === 0)
            return
        const index = ((tumbler.currentIndex + steps) % count + count) % count
        timeModified(tumbler === hours ? timeOf(index, minutes.currentIndex) : timeOf(hours.currentIndex, index))
    }

    // One of the two tumblers: its values two-digit, three in view. A drag reports when it comes
    // to rest (settled); a notch of the wheel (up is later, as in a spin box; a touchpad's small
    // steps add up to notches), a click on a value in view or an arrow key asks for a step.
    component TimeTumbler: Tumbler {
        id: tumbler
        signal stepped(int steps)
        signal settled()
        width: 60
        visibleItemCount: 3
        onMovingChanged: if (!moving) settled()
        Keys.onUpPressed: stepped(1)
        Keys.onDownPressed: stepped(-1)
        // Declared as a component: inside an inline component a bare item is not taken for one.
        delegate: Component {
            Label {
                required property int index
                text: index < 10 ? "0" + index : String(index)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (tumbler.visibleItemCount / 2)
                TapHandler {
                    // The shortest way round from the current value to this one.
                    onTapped: {
                        const count = tumbler.count
                        const d = ((index - tumbler.currentIndex) % count + count) % count
                        tumbler.stepped(d > count / 2 ? d - count : d)
                    }
                }
            }
        }
        MouseArea {
            property real pending: 0
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                pending += wheel.angleDelta.y
                const steps = Math.trunc(pending / 120)
                if (steps !== 0) {
                    pending -= steps * 120
                    tumbler.stepped(steps)
                }
                wheel.accepted = true
            }
        }
    }

    Rectangle {
        objectName: control.objectName.length > 0 ? control.objectName + "Border" : ""
        anchors.fill: parent
        color: "transparent"
        radius: Theme.ref("ControlCornerRadius")?.topLeft ?? 4
        border.width: control.borderWidth
        border.color: Theme.ref("Color/Control.Border") ?? Qt.rgba(1, 1, 1, 0.2)
    }

    Row {
        id: tumblers
        x: control.borderWidth
        y: control.borderWidth
        height: control.height - 2 * control.borderWidth
        spacing: 4

        TimeTumbler {
            id: hours
            objectName: control.objectName.length > 0 ? control.objectName + "Hours" : ""
            height: parent.height
            model: 24
            currentIndex: control.hour
            onStepped: steps => control.step(hours, steps)
            onSettled: control.report()
        }
        Label {
            text: ":"
            height: parent.height
            verticalAlignment: Text.AlignVCenter
        }
        TimeTumbler {
            id: minutes
            objectName: control.objectName.length > 0 ? control.objectName + "Minutes" : ""
            height: parent.height
            model: 60
            currentIndex: control.minute
            onStepped: steps => control.step(minutes, steps)
            onSettled: control.report()
        }
    }
}
