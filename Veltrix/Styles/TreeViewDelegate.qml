import QtQuick
import QtQuick.Shapes
import Veltrix.Styles as Styles
import QtQuick.Templates as T
import Veltrix.Themes

// One item of a tree view: a rounded row inset by the item margin, its chevron column, then its
// text on one line after the item padding. The chevron column of an item without children is the
// theme's chevron width; an item with children keeps the wider column the pointer can hit, with a
// chevron that turns down while the item is open. The text is shown as written.
T.TreeViewDelegate {
    id: control

    required property int row
    required property var model

    readonly property var themeMargin: Theme.ref("Thickness/TreeViewItem.Margin") ?? { left: 0, top: 1, right: 0, bottom: 1 }
    readonly property var themePadding: Theme.ref("Thickness/TreeViewItem.Padding") ?? { left: 0, top: 5, right: 15, bottom: 5 }
    readonly property var themeCorners: Theme.ref("CornerRadius/TreeViewItem") ?? { topLeft: 4 }
    readonly property real chevronWidth: Theme.ref("Double/TreeViewItem.Chevron.Width") ?? 10
    // The chevron column of an item that opens: room around the chevron for the pointer.
    readonly property real openerWidth: 24
    readonly property real chevronColumn: hasChildren ? openerWidth : chevronWidth
    readonly property real contentIndent: !isTreeNode ? 0 : depth * indentation + chevronColumn + spacing

    implicitWidth: leftMargin + contentIndent + implicitContentWidth + rightPadding + rightMargin
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    indentation: openerWidth
    spacing: 0
    leftMargin: themeMargin.left
    rightMargin: themeMargin.right
    topInset: themeMargin.top
    bottomInset: themeMargin.bottom
    leftInset: themeMargin.left
    rightInset: themeMargin.right
    topPadding: themeMargin.top + themePadding.top
    bottomPadding: themeMargin.bottom + themePadding.bottom
    rightPadding: themeMargin.right + themePadding.right
    leftPadding: !mirrored ? leftMargin + contentIndent + themePadding.left
                           : width - leftMargin - contentIndent - themePadding.left - implicitContentWidth

    hoverEnabled: true

    indicator: Item {
        objectName: "PART_ExpandCollapseChevronContainer"
        readonly property real indent: control.leftMargin + control.depth * control.indentation
        x: !control.mirrored ? indent : control.width - indent - width
        y: control.topInset
        width: control.chevronColumn
        height: control.height - control.topInset - control.bottomInset

        Item {
            objectName: "PART_ExpandCollapseChevron"
            width: control.chevronWidth
            height: control.chevronWidth
            anchors.centerIn: parent
            rotation: control.expanded ? 90 : (control.mirrored ? 180 : 0)
            Shape {
                visible: !Styles.ShapeClip.outside
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    strokeColor: control.contentItem ? control.contentItem.color : Theme.textColor
                    strokeWidth: 1.2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    startX: 3.5; startY: 1
                    PathLine { x: 7.5; y: 5 }
                    PathLine { x: 3.5; y: 9 }
                }
            }
        }
    }

    contentItem: Text {
        objectName: "PART_HeaderPresenter"
        text: control.model.display !== undefined && control.model.display !== null ? String(control.model.display) : ""
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: control.mirrored ? Text.ElideLeft : Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: control.font
        color: !control.enabled ? Theme.ref("TreeViewItemForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
             : control.down ? Theme.ref("TreeViewItemForegroundPressed") ?? Theme.textColor
             : control.hovered ? Theme.ref("TreeViewItemForegroundPointerOver") ?? Theme.textColor
             : Theme.textColor
    }

    background: Rectangle {
        objectName: "TreeViewItemBackground"
        implicitHeight: 20
        radius: control.themeCorners.topLeft
        color: control.down ? (control.selected ? Theme.ref("TreeViewItemBackgroundSelectedPressed")
                                                : Theme.ref("TreeViewItemBackgroundPressed")) ?? Qt.rgba(1, 1, 1, 0.2)
             : control.hovered ? (control.selected ? Theme.ref("TreeViewItemBackgroundSelectedPointerOver")
                                                   : Theme.ref("TreeViewItemBackgroundPointerOver")) ?? Qt.rgba(1, 1, 1, 0.1)
             : control.selected ? Theme.ref("SystemAccentColor") ?? "#FF0078D7"
             : "transparent"
    }
}
