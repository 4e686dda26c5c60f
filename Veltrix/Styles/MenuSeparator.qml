import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A line between groups of entries. Inside a menu it is the standard menu line, half transparent,
// held off the menu's edges and neighbours by the menu-separator margin; anywhere else it is the
// theme's plain separator line, opaque and without a margin.
T.MenuSeparator {
    id: control

    // Items of a menu are laid out by the menu's own list (Menu.qml names it).
    readonly property bool inMenu: ListView.view !== null && ListView.view.objectName === "StyleMenuContent"
    readonly property var menuMargin: Theme.ref("Thickness/MenuFlyout.Separator.Margin") ?? { left: 5, top: 5, right: 5, bottom: 5 }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: inMenu ? menuMargin.left : 0
    topPadding: inMenu ? menuMargin.top : 0
    rightPadding: inMenu ? menuMargin.right : 0
    bottomPadding: inMenu ? menuMargin.bottom : 0
    opacity: inMenu ? 0.5 : 1

    contentItem: Rectangle {
        objectName: "StyleMenuSeparatorLine"
        implicitWidth: 188
        implicitHeight: 1
        color: control.inMenu ? Theme.ref("SystemControlForegroundBaseMediumLowBrush") ?? "transparent"
                              : Theme.ref("Brush/Separator.Background") ?? "transparent"
    }
}
