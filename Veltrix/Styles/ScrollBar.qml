import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The theme's scroll bar: a thin bar that widens on demand. At rest only a slim thumb shows; with
// the pointer over the bar (or while its thumb is dragged) the track fills, the line buttons at
// its ends appear and work, and the thumb is drawn at full thickness, at once and without a fade.
// The line buttons step by the bar's stepSize, the track before and after the thumb pages.
T.ScrollBar {
    id: control

    // A bar of a scroll view or of a list (any flickable) keeps the view's margin round it and
    // draws its slim thumb towards the view's outer edge; a bar on its own keeps it centred.
    readonly property bool inView: parent instanceof Flickable || parent instanceof T.ScrollView
    // Expanded under a mouse pointer or while the thumb is held; a touch never hovers, so under
    // a finger the bar stays slim and its line buttons out of reach.
    readonly property bool expanded: pointer.hovered || pressed

    readonly property real barSize: Theme.ref("ScrollBarSize") ?? 14
    readonly property real thumbSize: Theme.ref("Double/ScrollBar.Thumb.Size") ?? 8
    readonly property real arrowSize: Theme.ref("ScrollBarButtonArrowIconFontSize") ?? 8
    readonly property var viewMargin: inView
        ? Theme.ref(horizontal ? "Thickness/ScrollViewer.ScrollBar.Margin.Horizontal"
                               : "Thickness/ScrollViewer.ScrollBar.Margin.Vertical")
          ?? (horizontal ? { left: 2, top: 0, right: 2, bottom: 2 } : { left: 0, top: 2, right: 2, bottom: 2 })
        : { left: 0, top: 0, right: 0, bottom: 0 }
    readonly property var buttonPadding: Theme.ref(horizontal ? "Thickness/ScrollBar.Button.Padding.Horizontal"
                                                              : "Thickness/ScrollBar.Button.Padding.Vertical")
        ?? (horizontal ? { left: 5, top: 0, right: 5, bottom: 0 } : { left: 0, top: 5, right: 0, bottom: 5 })
    // The line buttons' size along the bar, and the gap each keeps towards the track.
    readonly property real buttonLength: arrowSize + (horizontal ? buttonPadding.left + buttonPadding.right
                                                                 : buttonPadding.top + buttonPadding.bottom)
    readonly property real upGap: {
        const m = Theme.ref(horizontal ? "Thickness/ScrollBar.Button.Margin.Left" : "Thickness/ScrollBar.Button.Margin.Top")
        return m ? (horizontal ? m.right : m.bottom) : 3
    }
    readonly property real downGap: {
        const m = Theme.ref(horizontal ? "Thickness/ScrollBar.Button.Margin.Right" : "Thickness/ScrollBar.Button.Margin.Bottom")
        return m ? (horizontal ? m.left : m.top) : 3
    }
    readonly property real crossInset: (barSize - thumbSize) / 2
    readonly property var slimScale: Theme.ref(horizontal ? "HorizontalSmallScrollThumbScaleTransform"
                                                          : "VerticalSmallScrollThumbScaleTransform")
        ?? (horizontal ? { scaleX: 1, scaleY: 0.3 } : { scaleX: 0.3, scaleY: 1 })

    implicitWidth: horizontal ? 2 * (buttonLength + barSize) + leftInset + rightInset
                              : barSize + leftInset + rightInset
    implicitHeight: horizontal ? barSize + topInset + bottomInset
                               : 2 * (buttonLength + barSize) + topInset + bottomInset

    visible: policy !== T.ScrollBar.AlwaysOff && (policy === T.ScrollBar.AlwaysOn || size < 1.0)
    leftInset: viewMargin.left
    topInset: viewMargin.top
    rightInset: viewMargin.right
    bottomInset: viewMargin.bottom
    // The thumb runs between the line buttons, whether they show or not, and lies in the middle
    // of the bar's thickness.
    leftPadding: leftInset + (horizontal ? buttonLength + upGap : crossInset)
    rightPadding: rightInset + (horizontal ? buttonLength + downGap : crossInset)
    topPadding: topInset + (horizontal ? crossInset : buttonLength + upGap)
    bottomPadding: bottomInset + (horizontal ? crossInset : buttonLength + downGap)
    minimumSize: horizontal ? Math.min(1, barSize / Math.max(1, availableWidth))
                            : Math.min(1, barSize / Math.max(1, availableHeight))

    contentItem: Rectangle {
        objectName: "ScrollBarThumb"
        implicitWidth: control.horizontal ? control.barSize : control.thumbSize
        implicitHeight: control.horizontal ? control.thumbSize : control.barSize
        radius: ((control.expanded ? Theme.ref("CornerRadius/ScrollBar.Thumb.Expanded")
                                   : Theme.ref("CornerRadius/ScrollBar.Thumb")) ?? { topLeft: 4 }).topLeft
        color: !control.enabled ? Theme.ref("ScrollBarThumbFillDisabled") ?? "#33FFFFFF"
               : control.pressed ? Theme.ref("ScrollBarThumbFillPressed") ?? "#FFA0A0A0"
               : thumbHover.hovered ? Theme.ref("ScrollBarThumbFillPointerOver") ?? "#FFC8C8C8"
               : Theme.ref("ScrollBarThumbBackgroundColor") ?? "#FF8B8B8B"
        // About a point beyond the thumb's far corner inside a view, so the slim thumb keeps to
        // the view's outer edge; about the middle elsewhere.
        transform: Scale {
            origin.x: control.inView ? 1.2 * control.contentItem.width : control.contentItem.width / 2
            origin.y: control.inView ? 1.2 * control.contentItem.height : control.contentItem.height / 2
            xScale: control.expanded ? 1 : control.slimScale.scaleX
            yScale: control.expanded ? 1 : control.slimScale.scaleY
        }
        HoverHandler { id: thumbHover }
    }

    background: Rectangle {
        objectName: "ScrollBarRoot"
        color: (control.expanded ? Theme.ref("ScrollBarBackgroundPointerOver") : Theme.ref("ScrollBarBackground"))
               ?? "transparent"

        Rectangle {
            objectName: "ScrollBarTrack"
            anchors.fill: parent
            radius: (Theme.ref("CornerRadius/ScrollBar") ?? { topLeft: 7 }).topLeft
            color: (control.expanded ? Theme.ref("ScrollBarTrackFillPointerOver") : Theme.ref("ScrollBarTrackFill"))
                   ?? "#FF2B2B2B"
            opacity: control.expanded ? 1 : 0
        }
    }

    HoverHandler {
        id: pointer
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    }

    // The buttons lie over the bar, not in its background: the bar takes the pointer before
    // anything that lies behind it, and would jump its thumb to every press.
    Item {
        id: root
        x: control.leftInset
        y: control.topInset
        width: control.width - control.leftInset - control.rightInset
        height: control.height - control.topInset - control.bottomInset

        // The thumb's place in this item's coordinates.
        readonly property real thumbStart: control.horizontal ? control.contentItem.x - control.leftInset
                                                              : control.contentItem.y - control.topInset
        readonly property real thumbEnd: thumbStart + (control.horizontal ? control.contentItem.width
                                                                          : control.contentItem.height)
        readonly property real length: control.horizontal ? width : height

        ScrollBarPageButton {
            objectName: "ScrollBarPageUp"
            bar: control
            start: control.buttonLength + control.upGap
            end: root.thumbStart
            onClicked: control.position = Math.max(0, control.position - control.size)
        }
        ScrollBarPageButton {
            objectName: "ScrollBarPageDown"
            bar: control
            start: root.thumbEnd
            end: root.length - control.buttonLength - control.downGap
            onClicked: control.position = Math.min(1 - control.size, control.position + control.size)
        }

        ScrollBarLineButton {
            objectName: "ScrollBarLineUp"
            bar: control
            atStart: true
            onClicked: control.decrease()
        }
        ScrollBarLineButton {
            objectName: "ScrollBarLineDown"
            bar: control
            atStart: false
            onClicked: control.increase()
        }
    }
}
