import QtQuick
import QtQuick.Controls

// A time-of-day field of two tumblers, hours and minutes. time is in ticks of 100 ns since
// midnight; a turn of either tumbler reports the new time (seconds dropped) through timeModified.
Row {
    id: control
    property real time: 0
    signal timeModified(real time)

    readonly property real ticksPerMinute: 600000000
    readonly property int hour: Math.floor(time / (60 * ticksPerMinute)) % 24
    readonly property int minute: Math.floor(time / ticksPerMinute) % 60

    spacing: 4
    height: 90

    function report() {
        const t = (hours.currentIndex * 60 + minutes.currentIndex) * ticksPerMinute
        if (Math.floor(t / ticksPerMinute) !== Math.floor(time / ticksPerMinute))
            timeModified(t)
    }

    Tumbler {
        id: hours
        objectName: control.objectName.length > 0 ? control.objectName + "Hours" : ""
        width: 60
        height: parent.height
        model: 24
        visibleItemCount: 3
        currentIndex: control.hour
        onMovingChanged: if (!moving) control.report()
        delegate: Label {
            required property int index
            text: index < 10 ? "0" + index : String(index)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: 1.0 - Math.abs(Tumbler.displacement) / (hours.visibleItemCount / 2)
        }
    }
    Label {
        text: ":"
        height: parent.height
        verticalAlignment: Text.AlignVCenter
    }
    Tumbler {
        id: minutes
        objectName: control.objectName.length > 0 ? control.objectName + "Minutes" : ""
        width: 60
        height: parent.height
        model: 60
        visibleItemCount: 3
        currentIndex: control.minute
        onMovingChanged: if (!moving) control.report()
        delegate: Label {
            required property int index
            text: index < 10 ? "0" + index : String(index)
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            opacity: 1.0 - Math.abs(Tumbler.displacement) / (minutes.visibleItemCount / 2)
        }
    }
}
