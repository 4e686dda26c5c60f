import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Veltrix.Themes
import Veltrix.Styles as Styles

// The header of an expander: the header text in a rounded box with a chevron at its far end.
// Closed, all four corners are rounded; open, only the two away from the content, and the header
// keeps a margin of one unit on one side (see margin). The chevron points the way the expander
// opens and turns half round, animated, while it is open.
T.AbstractButton {
    id: control

    // "Down", "Up", "Left" or "Right": the side the content opens to.
    property string direction: "Down"
    property bool expanded: false

    // What the open header keeps free around itself, and the corner key it takes; closed, no
    // margin and every corner rounded. For left and right the margin lies on the side of the
    // rounded corners, for up and down on the side away from them.
    readonly property var margin: !expanded ? { left: 0, top: 0, right: 0, bottom: 0 }
                                  : direction === "Left" ? { left: 0, top: 0, right: 1, bottom: 0 }
                                  : direction === "Up" ? { left: 0, top: 1, right: 0, bottom: 0 }
                                  : direction === "Right" ? { left: 1, top: 0, right: 0, bottom: 0 }
                                  : { left: 0, top: 0, right: 0, bottom: 1 }
    readonly property string cornerKey: !expanded ? "ControlCornerRadius"
                                        : direction === "Left" ? "ControlCornerRadiusRight"
                                        : direction === "Up" ? "ControlCornerRadiusBottom"
                                        : direction === "Right" ? "ControlCornerRadiusLeft"
                                        : "ControlCornerRadiusTop"
    readonly property var radii: Theme.ref(cornerKey)
                                 ?? { topLeft: 4, topRight: 4, bottomRight: 4, bottomLeft: 4 }

    readonly property var headerPadding: Theme.ref("ExpanderHeaderPadding")
                                         ?? { left: 15, top: 15, right: 15, bottom: 15 }
    readonly property real chevronSize: Theme.ref("Double/Expander.Chevron.Size") ?? 10
    readonly property var chevronMargin: Theme.ref("Thickness/Expander.Chevron.Margin")
                                         ?? { left: 10, top: 10, right: 10, bottom: 10 }
    // The chevron column: the square box and its margins.
    readonly property real chevronColumn: chevronSize + chevronMargin.left + chevronMargin.right

    // The fill the style's rows give the header's state: pressed over pointer-over over disabled.
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
    readonly property var fill: Styles.StyleSheet.resolve("Expander", [], styleStates,
                                                          "ToggleButtonBackground", "Background")

    padding: 0
    // Whole units, so that the box's edges fall on pixel edges wherever the expander puts it.
    implicitWidth: Math.ceil(presenter.implicitWidth + headerPadding.left + headerPadding.right + chevronColumn)
    implicitHeight: Math.ceil(Math.max(presenter.implicitHeight + headerPadding.top + headerPadding.bottom,
                                       chevronSize + chevronMargin.top + chevronMargin.bottom))

    background: CornerBox {
        objectName: "ToggleButtonBackground"
        fill: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent" : "transparent"
        cornerRadius: control.radii
    }

    contentItem: Item {
        // The header text, inset by the header's padding and centred vertically. Its colour is
        // the expander's foreground in every state: the presenter sets it itself, so the pointer
        // states' text colours, given to the box around it, never reach it.
        Text {
            id: presenter
            objectName: "PART_ContentPresenter"
            x: control.headerPadding.left
            width: Math.max(0, parent.width - control.chevronColumn - control.headerPadding.left
                                   - control.headerPadding.right)
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: control.font
            color: Theme.ref("ExpanderForeground") ?? Theme.textColor
        }

        Item {
            id: chevronBox
            objectName: "ExpandCollapseChevronBorder"
            x: parent.width - control.chevronColumn + control.chevronMargin.left
            anchors.verticalCenter: parent.verticalCenter
            width: control.chevronSize
            height: control.chevronSize

            // The open chevron of the direction (14 by 7, or 7 by 14 across), shrunk to the box
            // with its stroke when larger, never enlarged.
            Shape {
                id: chevron
                objectName: "ExpandCollapseChevron"
                visible: !Styles.ShapeClip.outside
                readonly property bool across: control.direction === "Left" || control.direction === "Right"
                readonly property real stroke: 1
                width: across ? 7 : 14
                height: across ? 14 : 7
                anchors.centerIn: parent
                scale: Math.min(1, control.chevronSize / (width + stroke), control.chevronSize / (height + stroke))
                transformOrigin: Item.Center
                antialiasing: true
                rotation: control.expanded ? 180 : 0
                Behavior on rotation {
                    NumberAnimation {
                        duration: Theme.ref("TimeSpan/Animation.Fast") ?? 200
                        easing.type: Easing.OutExpo
                    }
                }
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: Theme.ref("ExpanderChevronForeground") ?? Theme.textColor
                    strokeWidth: chevron.stroke
                    PathSvg {
                        path: control.direction === "Up" ? "M 0 7 L 7 0 L 14 7"
                            : control.direction === "Left" ? "M 7 0 L 0 7 L 7 14"
                            : control.direction === "Right" ? "M 0 0 L 7 7 L 0 14"
                            : "M 0 0 L 7 7 L 14 0"
                    }
                }
            }
        }
    }
}
