import QtQuick
import QtQuick.Shapes
import Veltrix.Styles as Styles
import QtQuick.Templates as T
import Veltrix.Themes

// A scroll bar's line button, at the start or the end of its bar: a rounded triangle pointing
// out of the bar on a box rounded on its outer end. It shows and works only while its bar is
// expanded; the bar's parent lays it into its own coordinates.
Item {
    id: slot
    required property T.ScrollBar bar
    required property bool atStart
    signal clicked()

    readonly property bool horizontal: bar.horizontal
    readonly property real length: bar.buttonLength
    x: horizontal ? (atStart ? 0 : parent.width - length) : (parent.width - width) / 2
    y: horizontal ? (parent.height - height) / 2 : (atStart ? 0 : parent.height - length)
    width: horizontal ? length : Math.max(bar.barSize, bar.arrowSize)
    height: horizontal ? Math.max(bar.barSize, bar.arrowSize) : length

    // Beneath the button: while the button is disabled a press here would reach the bar, which
    // would jump its thumb to this place.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    T.Button {
        id: button
        objectName: slot.objectName + "Button"
        anchors.fill: parent
        enabled: slot.bar.expanded && slot.bar.enabled
        opacity: slot.bar.expanded ? 1 : 0
        focusPolicy: Qt.NoFocus
        hoverEnabled: true
        autoRepeat: true
        padding: 0
        onClicked: slot.clicked()

        readonly property color arrowColour: !enabled ? Theme.ref("ScrollBarButtonArrowForegroundDisabled") ?? "transparent"
                                             : down ? Theme.ref("ScrollBarButtonArrowForegroundPressed") ?? "#99FFFFFF"
                                             : hovered ? Theme.ref("ScrollBarButtonArrowForegroundPointerOver") ?? "#FFFFFFFF"
                                             : Theme.ref("ScrollBarButtonArrowForeground") ?? "#99FFFFFF"

        background: Item {
            objectName: slot.objectName + "Background"
            clip: true
            readonly property var corners: Theme.ref(
                "CornerRadius/ScrollBar.Button." + (slot.horizontal ? (slot.atStart ? "Left" : "Right")
                                                                    : (slot.atStart ? "Top" : "Bottom")))
                ?? { topLeft: 7, topRight: 7, bottomRight: 7, bottomLeft: 7 }
            readonly property real radius: Math.max(corners.topLeft, corners.topRight, corners.bottomRight,
                                                    corners.bottomLeft)
            // Rounded on every corner and reaching past the inner end, where the clip squares it
            // off: only the outer end keeps its rounding.
            Rectangle {
                x: slot.horizontal && !slot.atStart ? -parent.radius : 0
                y: !slot.horizontal && !slot.atStart ? -parent.radius : 0
                width: parent.width + (slot.horizontal ? parent.radius : 0)
                height: parent.height + (slot.horizontal ? 0 : parent.radius)
                radius: parent.radius
                color: (button.down ? Theme.ref("ScrollBarButtonBackgroundPressed")
                        : button.hovered ? Theme.ref("ScrollBarButtonBackgroundPointerOver")
                        : Theme.ref("ScrollBarButtonBackground")) ?? "transparent"
            }
        }

        contentItem: Item {
            Shape {
                objectName: slot.objectName + "Arrow"
                visible: !Styles.ShapeClip.outside
                anchors.centerIn: parent
                width: 16
                height: 16
                scale: slot.bar.arrowSize / 16
                // The triangle is drawn pointing up; it turns to point out of the bar's end.
                rotation: slot.horizontal ? (slot.atStart ? -90 : 90) : (slot.atStart ? 0 : 180)
                antialiasing: true
                ShapePath {
                    strokeWidth: -1
                    fillColor: button.arrowColour
                    PathSvg {
                        path: "M 8.895 4.253 L 13.758 11.061 A 1.1 1.1 0 0 1 12.862 12.800 L 3.138 12.800 "
                              + "A 1.1 1.1 0 0 1 2.242 11.061 L 7.105 4.253 A 1.1 1.1 0 0 1 8.895 4.253 Z"
                    }
                }
            }
        }
    }
}
