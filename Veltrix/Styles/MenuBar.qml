import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// The menu bar: its titles in a row on the menu colour, padded by the theme's menu padding; as
// high as its titles are.
T.MenuBar {
    id: control

    readonly property var themePadding: Theme.ref("Thickness/Menu.Padding") ?? { left: 5, top: 3, right: 5, bottom: 3 }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom

    delegate: MenuBarItem {}

    contentItem: Row {
        spacing: control.spacing
        Repeater {
            model: control.contentModel
        }
    }

    background: Rectangle {
        objectName: "StyleMenuBarBackground"
        color: Theme.ref("Brush/Menu.Background") ?? "#FF2C2C2C"
    }
}
