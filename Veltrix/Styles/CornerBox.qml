import QtQuick
import QtQuick.Shapes
import Veltrix.Styles as Styles
import "BoxOutline.js" as Outline

// A box whose four corners may have radii of their own and whose four sides border widths of
// their own, the boxes a Rectangle (one radius, one width) cannot draw. The border's brush is a
// colour or a top-to-bottom gradient {stops: [{position, color}]}; without one the box has no
// border and its fill reaches its edges. The border lies beside the fill, never under it, so
// translucent colours blend with what is behind the box and never with each other. One radius
// and one width all round: a plain rectangle draws the fill.
Item {
    id: box
    property color fill: "transparent"
    property var borderBrush
    // A number for every side, or {left, top, right, bottom}; a missing side is 0.
    property var borderThickness: 0
    // A number for every corner, or {topLeft, topRight, bottomRight, bottomLeft}.
    property var cornerRadius: 0

    readonly property bool hasBorder: borderBrush !== undefined && borderBrush !== null
    readonly property bool hasGradient: hasBorder && borderBrush.stops !== undefined
    readonly property var sides: Outline.sides(hasBorder ? borderThickness : 0)
    readonly property var corners: Outline.corners(cornerRadius)
    readonly property var outline: Outline.box(width, height, corners, sides)
    readonly property bool even: corners.topLeft === corners.topRight && corners.topLeft === corners.bottomRight
                                 && corners.topLeft === corners.bottomLeft && sides.left === sides.top
                                 && sides.left === sides.right && sides.left === sides.bottom
    readonly property color topColor: hasGradient ? borderBrush.stops[0].color : hasBorder ? borderBrush : "transparent"
    readonly property color bottomColor: hasGradient ? borderBrush.stops[borderBrush.stops.length - 1].color
                                         : topColor

    Rectangle {
        objectName: "Fill"
        visible: box.even
        x: box.sides.left
        y: box.sides.top
        width: Math.max(0, box.width - box.sides.left - box.sides.right)
        height: Math.max(0, box.height - box.sides.top - box.sides.bottom)
        radius: Math.max(0, box.corners.topLeft - box.sides.left)
        antialiasing: true
        color: box.fill
    }
    Shape {
        objectName: "FillShape"
        visible: !box.even && !Styles.ShapeClip.outside
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillColor: box.fill
            PathSvg { path: box.outline.inner }
        }
    }
    Shape {
        objectName: "Border"
        visible: box.hasBorder && box.width > 0 && box.height > 0
                 && (box.sides.left > 0 || box.sides.top > 0 || box.sides.right > 0 || box.sides.bottom > 0)
                 && !Styles.ShapeClip.outside
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: 0; y2: box.height
                GradientStop { position: 0; color: box.topColor }
                GradientStop { position: 1; color: box.bottomColor }
            }
            PathSvg { path: box.outline.outer + " " + box.outline.inner }
        }
    }
}
