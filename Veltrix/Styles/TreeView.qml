import QtQuick
import QtQuick as Q
import QtQuick.Controls
import QtQuick.Templates as T
import Veltrix.Themes

// A tree view: its items scroll inside a rounded box in the text controls' colours, inside the
// box's border and the tree view's padding. The border takes the pointer-over brush under the
// pointer; keyboard focus leaves it as it is. The tree itself (model, delegate, expanding and
// collapsing) is the toolkit's, reached as treeView; the calls the views need are passed on.
T.Control {
    id: control

    property alias model: tree.model
    property alias delegate: tree.delegate
    readonly property alias treeView: tree
    // Scroll bar policies, both AsNeeded unless set.
    property int horizontalScrollBarPolicy: ScrollBar.AsNeeded
    property int verticalScrollBarPolicy: ScrollBar.AsNeeded

    readonly property var themePadding: Theme.ref("Thickness/TreeView.Padding") ?? { left: 3, top: 3, right: 3, bottom: 3 }
    readonly property real borderWidth: (Theme.ref("Thickness/Control.Border") ?? { left: 1 }).left
    readonly property var themeCorners: Theme.ref("ControlCornerRadius") ?? { topLeft: 4 }

    function expand(row) { tree.expand(row) }
    function collapse(row) { tree.collapse(row) }
    function toggleExpanded(row) { tree.toggleExpanded(row) }
    function isExpanded(row) { return tree.isExpanded(row) }
    function expandRecursively(row, depth) { tree.expandRecursively(row === undefined ? -1 : row, depth === undefined ? -1 : depth) }
    function collapseRecursively(row) { tree.collapseRecursively(row === undefined ? -1 : row) }
    function expandToIndex(index) { tree.expandToIndex(index) }

    // The padding lies inside the border.
    leftPadding: borderWidth + themePadding.left
    topPadding: borderWidth + themePadding.top
    rightPadding: borderWidth + themePadding.right
    bottomPadding: borderWidth + themePadding.bottom
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true

    background: CornerBox {
        objectName: "StyleTreeViewBackground"
        implicitWidth: 120
        implicitHeight: 60
        cornerRadius: control.themeCorners.topLeft
        borderThickness: control.borderWidth
        fill: Theme.ref("TextControlBackground") ?? "transparent"
        borderBrush: control.hovered ? Theme.ref("TextControlBorderBrushPointerOver") ?? Theme.ref("TextControlBorderBrush")
                                     : Theme.ref("TextControlBorderBrush")
    }

    contentItem: Q.TreeView {
        id: tree
        objectName: "TreeViewItems"
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // A tree of one column fills the box's width, so an item's fill and its cut text reach the
        // padding; further columns take their items' widths.
        columnWidthProvider: function(column) { return columns === 1 ? width : -1 }
        onWidthChanged: forceLayout()
        delegate: TreeViewDelegate {}
        ScrollBar.horizontal: ScrollBar { policy: control.horizontalScrollBarPolicy }
        ScrollBar.vertical: ScrollBar { policy: control.verticalScrollBarPolicy }
    }
}
