import QtQuick
import QtQuick.Templates as T

// A scroll view with the theme's bars along its right and bottom edges (the left edge in a
// right-to-left layout). Each bar keeps the view's margin round itself and slims towards the
// edge at rest; either bar under the pointer wakes the other. With both shown they stop short of
// each other, so that neither covers the other's end button in the corner.
T.ScrollView {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    ScrollBar.vertical: ScrollBar {
        parent: control
        x: control.mirrored ? 0 : control.width - width
        y: control.topPadding
        height: control.availableHeight - (control.ScrollBar.horizontal.visible ? control.ScrollBar.horizontal.height : 0)
        active: control.ScrollBar.horizontal.active
    }

    ScrollBar.horizontal: ScrollBar {
        parent: control
        x: control.leftPadding + (control.mirrored && control.ScrollBar.vertical.visible ? control.ScrollBar.vertical.width : 0)
        y: control.height - height
        width: control.availableWidth - (control.ScrollBar.vertical.visible ? control.ScrollBar.vertical.width : 0)
        active: control.ScrollBar.vertical.active
    }
}
