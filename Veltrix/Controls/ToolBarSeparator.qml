import QtQuick
import Veltrix.Themes

// Style class "ToolBar_Separator": a thin upright line between tool-bar groups, 1 wide. The
// tool bar's rows space their items by the buttons' two margins, so the separator adds on each
// side only what its own margin has beyond a button's: the line stands a button's margin plus its
// own from each neighbour, and spans the row's height less its margin on either end.
Item {
    id: separator
    readonly property var margin: Theme.ref("Thickness/ToolBar.Separator.Margin") ?? { left: 3, top: 3, right: 3, bottom: 3 }
    readonly property real beyondLeft: Math.max(0, margin.left - Theme.toolBarButtonMargin)
    readonly property real beyondRight: Math.max(0, margin.right - Theme.toolBarButtonMargin)
    implicitWidth: 1 + beyondLeft + beyondRight
    implicitHeight: Theme.toolBarButtonSize
    Rectangle {
        objectName: "ToolBarSeparatorLine"
        x: separator.beyondLeft
        y: separator.margin.top - Theme.toolBarButtonMargin
        width: 1
        height: separator.height - y - (separator.margin.bottom - Theme.toolBarButtonMargin)
        color: Theme.ref("Brush/Separator.Background") ?? "gray"
    }
}
