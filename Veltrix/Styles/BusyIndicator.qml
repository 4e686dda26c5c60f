import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The program's spinner: a ring of dots in the accent colour, the brightest one going round, on
// whatever lies behind it (the toolkit's own spinner is dark grey, lost on the dark dialogs).
T.BusyIndicator {
    id: control

    readonly property color dotColour: Theme.ref("SystemAccentColor") ?? "#FF0078D7"

    implicitWidth: 28
    implicitHeight: 28
    padding: 2

    contentItem: Item {
        id: ring
        objectName: "BusyRing"
        readonly property int dots: 8
        readonly property real dotSize: Math.max(2, Math.min(width, height) / 5)
        // The dot that leads; the ones behind it fade.
        property int lead: 0
        visible: control.running
        opacity: control.running ? 1 : 0

        Timer {
            interval: 100
            repeat: true
            running: control.running && control.visible
            onTriggered: ring.lead = (ring.lead + 1) % ring.dots
        }
        Repeater {
            model: ring.dots
            Rectangle {
                required property int index
                readonly property real angle: 2 * Math.PI * index / ring.dots - Math.PI / 2
                readonly property real radiusOut: (Math.min(ring.width, ring.height) - ring.dotSize) / 2
                width: ring.dotSize
                height: ring.dotSize
                radius: width / 2
                x: ring.width / 2 + radiusOut * Math.cos(angle) - width / 2
                y: ring.height / 2 + radiusOut * Math.sin(angle) - height / 2
                color: control.dotColour
                opacity: 1 - ((ring.lead - index + ring.dots) % ring.dots) / ring.dots * 0.8
            }
        }
    }
}
