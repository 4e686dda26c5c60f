import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A split view whose handles are the theme's splitter bars: Double/GridSplitter.Thickness across,
// spanning the whole side of the split they divide (side by side, a bar as tall as the split; one
// above the other, a bar as wide). The bar wears the button fills: at rest a grip that stands out
// from the panes beside it, lighter under the pointer, darker while dragged.
T.SplitView {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    handle: Rectangle {
        objectName: "SplitterHandle"
        readonly property real thickness: Theme.ref("Double/GridSplitter.Thickness") ?? 5
        implicitWidth: control.orientation === Qt.Horizontal ? thickness : control.width
        implicitHeight: control.orientation === Qt.Horizontal ? control.height : thickness
        color: (T.SplitHandle.pressed ? Theme.ref("ButtonBackgroundPressed")
                : T.SplitHandle.hovered ? Theme.ref("ButtonBackgroundPointerOver")
                : Theme.ref("ButtonBackground")) ?? "transparent"
    }
}
