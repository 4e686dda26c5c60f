import QtQuick
import QtQuick.Shapes

// A filled box whose four corners each take their own radius (a Rectangle has one radius for
// all four). Radii are {topLeft, topRight, bottomRight, bottomLeft}; each is held to half the
// shorter side so that neighbouring arcs never cross.
Item {
    id: root
    property color fill: "transparent"
    property var radii: ({ topLeft: 0, topRight: 0, bottomRight: 0, bottomLeft: 0 })

    readonly property real most: Math.max(0, Math.min(width, height) / 2)
    readonly property real topLeft: Math.min(most, Math.max(0, radii.topLeft ?? 0))
    readonly property real topRight: Math.min(most, Math.max(0, radii.topRight ?? 0))
    readonly property real bottomRight: Math.min(most, Math.max(0, radii.bottomRight ?? 0))
    readonly property real bottomLeft: Math.min(most, Math.max(0, radii.bottomLeft ?? 0))
    readonly property bool uniform: topLeft === topRight && topLeft === bottomRight && topLeft === bottomLeft

    // The same radius everywhere: a plain rectangle does it.
    Rectangle {
        anchors.fill: parent
        visible: root.uniform
        radius: root.topLeft
        color: root.fill
        antialiasing: true
    }

    Shape {
        anchors.fill: parent
        visible: !root.uniform
        antialiasing: true
        ShapePath {
            fillColor: root.fill
            strokeColor: "transparent"
            strokeWidth: -1
            PathSvg {
                path: {
                    const w = root.width
                    const h = root.height
                    const a = (r, x, y) => r > 0 ? " A " + r + " " + r + " 0 0 1 " + x + " " + y : ""
                    return "M " + root.topLeft + " 0"
                         + " L " + (w - root.topRight) + " 0" + a(root.topRight, w, root.topRight)
                         + " L " + w + " " + (h - root.bottomRight) + a(root.bottomRight, w - root.bottomRight, h)
                         + " L " + root.bottomLeft + " " + h + a(root.bottomLeft, 0, h - root.bottomLeft)
                         + " L 0 " + root.topLeft + a(root.topLeft, root.topLeft, 0)
                         + " Z"
                }
            }
        }
    }
}
