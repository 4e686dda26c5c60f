import QtQuick

// A control's background as the theme draws it: the fill inside a border whose brush is a colour
// or a top-to-bottom gradient (the standard buttons' light top edge and dark bottom edge). The
// fill stays inside the border so that translucent border colours blend with what lies behind the
// control, not with the fill.
Item {
    id: root
    property color fill: "transparent"
    // A colour, a gradient {stops: [{position, color}]} or undefined (no border).
    property var borderBrush
    property real borderWidth: 1

    readonly property bool hasGradient: borderBrush !== undefined && borderBrush !== null
                                        && borderBrush.stops !== undefined
    readonly property color topColor: hasGradient ? borderBrush.stops[0].color
                                      : borderBrush ?? "transparent"
    readonly property color bottomColor: hasGradient ? borderBrush.stops[borderBrush.stops.length - 1].color
                                         : borderBrush ?? "transparent"
    readonly property real edge: (borderBrush === undefined || borderBrush === null) ? 0 : borderWidth

    Rectangle {
        objectName: "Fill"
        x: root.edge
        y: root.edge
        width: root.width - 2 * root.edge
        height: root.height - 2 * root.edge
        color: root.fill
    }
    Rectangle {
        objectName: "BorderTop"
        visible: root.edge > 0
        width: root.width
        height: root.edge
        color: root.topColor
    }
    Rectangle {
        objectName: "BorderBottom"
        visible: root.edge > 0
        y: root.height - root.edge
        width: root.width
        height: root.edge
        color: root.bottomColor
    }
    Repeater {
        model: root.edge > 0 ? 2 : 0
        Rectangle {
            required property int index
            x: index === 0 ? 0 : root.width - root.edge
            y: root.edge
            width: root.edge
            height: Math.max(0, root.height - 2 * root.edge)
            gradient: Gradient {
                GradientStop { position: 0; color: root.topColor }
                GradientStop { position: 1; color: root.bottomColor }
            }
        }
    }
}
