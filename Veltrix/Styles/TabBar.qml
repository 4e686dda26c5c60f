import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A strip of tab headers, on no fill of its own: the window or pane behind it shows, with the
// tab strip's border under the headers.
T.TabBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 0

    contentItem: ListView {
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        snapMode: ListView.SnapToItem
        highlightMoveDuration: 0
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: 40
        preferredHighlightEnd: width - 40
    }

    background: Item {
        Rectangle {
            objectName: "TabStripBorder"
            width: parent.width
            height: 1
            y: control.position === T.TabBar.Footer ? 0 : parent.height - 1
            color: Theme.ref("Brush/TabControl.TabStrip.Border") ?? "transparent"
        }
    }
}
