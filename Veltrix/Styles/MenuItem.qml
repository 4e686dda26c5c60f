import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import "ButtonLook.js" as Look

// An entry of a drop-down or context menu: its own opaque row in the menu colour, lightened under
// the pointer and darkened while pressed, so the entry stays readable wherever it is placed. Its
// padding and rounding are the menu entries' own; a menu bar's titles (MenuBarItem) have theirs.
T.MenuItem {
    id: control

    readonly property var themePadding: Theme.ref("Thickness/MenuItem.Padding") ?? { left: 12, top: 6, right: 12, bottom: 6 }
    readonly property real themeRadius: (Theme.ref("CornerRadius/MenuItem") ?? { topLeft: 5 }).topLeft

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom
    spacing: 8

    contentItem: Text {
        leftPadding: control.checkable && !control.mirrored ? 20 + control.spacing : 0
        rightPadding: control.subMenu ? 16 : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    }

    indicator: Text {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.checkable && control.checked
        text: "\u2713"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        color: Theme.textColor
    }

    arrow: Text {
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu
        text: "\u203A"
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        color: Theme.textColor
    }

    background: Rectangle {
        objectName: "StyleMenuItemBackground"
        implicitWidth: 200
        implicitHeight: 28
        radius: control.themeRadius
        readonly property string look: Look.stateSuffix(control.enabled, control.down, control.highlighted || control.hovered)
        color: look === "Pressed" ? Theme.ref("ButtonBackgroundPressed") ?? "#FF202020"
             : look === "PointerOver" ? Theme.ref("ButtonBackgroundPointerOver") ?? "#FF404040"
             : Theme.ref("Brush/Menu.Background") ?? Theme.ref("ComboBoxDropDownBackground") ?? "#FF2C2C2C"
    }
}
