import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "ToolBar_Button": a flat tool-bar button showing one icon. With a command set the
// button runs it when clicked.
Button {
    id: control
    property string iconKey
    property color iconColor: Theme.iconColor
    property real iconSize: Theme.toolBarIconSize
    property string toolTipText
    property var command: null
    // The type and class the style's rows know this button by.
    property string styleType: "Button"
    property string styleClass: "ToolBar_Button"
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | (checked ? Styles.StyleSheet.Checked : 0)
    readonly property var fill: Styles.StyleSheet.resolve(styleType, [styleClass], styleStates,
                                                          "PART_ContentPresenter", "Background")

    flat: true
    focusPolicy: Qt.NoFocus
    // The theme's tool-bar button: its size, its padding and the disabled icon's opacity.
    padding: (Theme.ref("Thickness/ToolBar.Button.Padding") ?? { left: 2 }).left
    implicitWidth: Theme.ref("Double/ToolBar.Button.Size") ?? 32
    implicitHeight: Theme.ref("Double/ToolBar.Button.Size") ?? 32
    opacity: enabled ? 1.0 : Theme.ref("Double/Icon.Opacity.Disabled") ?? 0.4

    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Icon {
        key: control.iconKey
        color: control.iconColor
        size: control.iconSize
    }
    // The fill the style's rows give the button's state: a key through the theme, a literal,
    // or none (disabled: no fill).
    background: Rectangle {
        objectName: "ToolBarButtonFill"
        radius: 4
        color: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent"
             : control.fill.kind === "literal" && control.fill.text !== "Transparent" ? control.fill.text
             : "transparent"
    }

    onClicked: if (command) command.execute()
}
