import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import "ButtonLook.js" as Look

// A menu bar's title: padded and rounded as the theme's menu bar entries are, filled under the
// pointer, while pressed and while its menu is open.
T.MenuBarItem {
    id: control

    readonly property var themePadding: Theme.ref("Thickness/Menu.MenuItem.Padding") ?? { left: 10, top: 5, right: 10, bottom: 5 }
    readonly property real themeRadius: (Theme.ref("ControlCornerRadius") ?? { topLeft: 4 }).topLeft

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    }

    background: Rectangle {
        objectName: "StyleMenuBarItemBackground"
        radius: control.themeRadius
        readonly property string look: Look.stateSuffix(control.enabled, control.down, control.highlighted || control.hovered)
        color: look === "Pressed" ? Theme.ref("ButtonBackgroundPressed") ?? "#FF202020"
             : look === "PointerOver" ? Theme.ref("ButtonBackgroundPointerOver") ?? "#FF404040"
             : "transparent"
    }
}
