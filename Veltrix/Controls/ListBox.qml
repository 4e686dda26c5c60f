import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A list framed as the theme's text fields are: their fill, a rounded border that turns to the
// pointer-over border while the pointer is anywhere over the list (its rows included), and the
// list padding around the rows. Keyboard focus leaves the border as it is. A view puts its list
// inside, filling it: `ListBox { ListView { anchors.fill: parent; ... } }`.
T.Frame {
    id: control

    readonly property var themePadding: Theme.ref("Thickness/ListBox.Padding") ?? { left: 3, top: 3, right: 3, bottom: 3 }
    readonly property real borderWidth: (Theme.ref("Thickness/Control.Border") ?? { left: 1 }).left
    readonly property real themeRadius: (Theme.ref("ControlCornerRadius") ?? { topLeft: 4 }).topLeft
    // A colour or a gradient {stops}: the rest border is dark at the top and light at the bottom.
    readonly property var borderBrush: hovered ? Theme.ref("TextControlBorderBrushPointerOver")
                                               : Theme.ref("TextControlBorderBrush")

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    // Parents of a hovered row are hovered too, so the rows do not hide the pointer from the frame.
    hoverEnabled: true
    leftPadding: borderWidth + themePadding.left
    topPadding: borderWidth + themePadding.top
    rightPadding: borderWidth + themePadding.right
    bottomPadding: borderWidth + themePadding.bottom

    background: Rectangle {
        objectName: "ListBoxBorder"
        readonly property bool hasGradient: control.borderBrush !== undefined && control.borderBrush !== null
                                            && control.borderBrush.stops !== undefined
        readonly property color topColor: hasGradient ? control.borderBrush.stops[0].color
                                          : control.borderBrush ?? "transparent"
        readonly property color bottomColor: hasGradient ? control.borderBrush.stops[control.borderBrush.stops.length - 1].color
                                             : control.borderBrush ?? "transparent"
        radius: control.themeRadius
        // The fill below covers the inside; the list's fill is opaque in every palette.
        gradient: Gradient {
            GradientStop { position: 0; color: control.background.topColor }
            GradientStop { position: 1; color: control.background.bottomColor }
        }
        Rectangle {
            objectName: "ListBoxFill"
            anchors.fill: parent
            anchors.margins: control.borderWidth
            radius: Math.max(0, control.themeRadius - control.borderWidth)
            color: Theme.ref("TextControlBackground") ?? "transparent"
        }
    }
}
