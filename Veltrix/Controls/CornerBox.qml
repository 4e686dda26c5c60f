import QtQuick
import QtQuick.Shapes
import Veltrix.Ui

// A box whose four corners have radii of their own and whose four sides have border widths of
// their own: the per-corner and one-sided boxes that a Rectangle (one radius, one width) cannot
// draw. The border is drawn beside the fill, never under it, so a translucent border blends with
// what lies behind the box.
Shape {
    id: box
    property color fill: "transparent"
    // A colour, a gradient {stops: [{position, color}]} (top to bottom), or undefined: no border.
    property var borderBrush
    // {left, top, right, bottom} and {topLeft, topRight, bottomRight, bottomLeft}; missing: 0.
    property var borderThickness
    property var cornerRadius

    readonly property var outline: LayoutConverters.boxOutline(width, height, cornerRadius, borderThickness)
    readonly property bool hasGradient: borderBrush !== undefined && borderBrush !== null
                                        && borderBrush.stops !== undefined
    readonly property bool hasBorder: borderBrush !== undefined && borderBrush !== null
    readonly property color topColor: hasGradient ? borderBrush.stops[0].color : "transparent"
    readonly property color bottomColor: hasGradient ? borderBrush.stops[borderBrush.stops.length - 1].color
                                         : "transparent"

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillColor: box.fill
        PathSvg { path: box.outline.inner }
    }
    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillRule: ShapePath.OddEvenFill
        fillColor: box.hasBorder && !box.hasGradient ? box.borderBrush : "transparent"
        fillGradient: box.hasGradient ? ring : null
        PathSvg { path: box.hasBorder ? box.outline.outer + " " + box.outline.inner : "" }
    }
    LinearGradient {
        id: ring
        x1: 0; y1: 0; x2: 0; y2: box.height
        GradientStop { position: 0; color: box.topColor }
        GradientStop { position: 1; color: box.bottomColor }
    }
}
