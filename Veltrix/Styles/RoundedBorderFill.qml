import QtQuick
import QtQuick.Shapes

// A rounded box as the theme draws it: the fill inside a border ring whose brush is a colour or a
// top-to-bottom gradient (the text controls' dark top edge over a light bottom edge). Ring and fill
// do not overlap, so translucent colours blend with what lies behind the box, never with each
// other.
Item {
    id: root
    property color fill: "transparent"
    // A colour, a gradient {stops: [{position, color}]} or undefined (no border).
    property var borderBrush
    property real borderWidth: 1
    property real radius: 0

    readonly property bool hasGradient: borderBrush !== undefined && borderBrush !== null
                                        && borderBrush.stops !== undefined
    readonly property color topColor: hasGradient ? borderBrush.stops[0].color
                                      : borderBrush ?? "transparent"
    readonly property color bottomColor: hasGradient ? borderBrush.stops[borderBrush.stops.length - 1].color
                                         : borderBrush ?? "transparent"
    readonly property real edge: (borderBrush === undefined || borderBrush === null) ? 0 : borderWidth
    readonly property real innerRadius: Math.max(0, radius - edge)

    // An SVG outline of the rounded rectangle at x, y of w by h with corners of r.
    function outline(x, y, w, h, r) {
        r = Math.max(0, Math.min(r, w / 2, h / 2))
        if (r === 0)
            return "M" + x + "," + y + " H" + (x + w) + " V" + (y + h) + " H" + x + " Z"
        const arc = " A" + r + "," + r + " 0 0 1 "
        return "M" + (x + r) + "," + y + " H" + (x + w - r) + arc + (x + w) + "," + (y + r)
             + " V" + (y + h - r) + arc + (x + w - r) + "," + (y + h)
             + " H" + (x + r) + arc + x + "," + (y + h - r)
             + " V" + (y + r) + arc + (x + r) + "," + y + " Z"
    }

    Rectangle {
        objectName: "Fill"
        x: root.edge
        y: root.edge
        width: Math.max(0, root.width - 2 * root.edge)
        height: Math.max(0, root.height - 2 * root.edge)
        radius: root.innerRadius
        antialiasing: true
        color: root.fill
    }
    Shape {
        objectName: "Border"
        visible: root.edge > 0 && root.width > 0 && root.height > 0
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: 0; y2: root.height
                GradientStop { position: 0; color: root.topColor }
                GradientStop { position: 1; color: root.bottomColor }
            }
            PathSvg {
                path: root.outline(0, 0, root.width, root.height, root.radius) + " "
                      + root.outline(root.edge, root.edge, root.width - 2 * root.edge,
                                     root.height - 2 * root.edge, root.innerRadius)
            }
        }
    }
}
