import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A one-unit line between groups of menu entries, on the menu's own colour.
T.MenuSeparator {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    verticalPadding: 4

    contentItem: Rectangle {
        implicitWidth: 188
        implicitHeight: 1
        color: Theme.ref("Brush/Separator.Background") ?? "transparent"
    }
    background: Rectangle {
        color: Theme.ref("Brush/Menu.Background") ?? "transparent"
    }
}
