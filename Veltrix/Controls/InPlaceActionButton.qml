import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "InPlaceAction_Button" (and its "_Medium" and "_Large" sizes): a small flat action
// standing inside another control, as a tab header's float and close buttons do. Transparent at
// rest, tinted under the pointer and pressed, no fill while disabled, its glyph faded then. The
// glyph is an icon of the table (iconKey) or a character (glyph), shown as written.
Button {
    id: control
    // "", "_Medium" or "_Large".
    property string size: ""
    property string iconKey
    property string glyph
    property color glyphColor: Theme.iconColor
    property string toolTipText
    // The type and class the style's rows know this button by.
    property string styleType: "Button"
    readonly property string styleClass: (styleType === "ToggleButton" ? "InPlaceAction_ToggleButton"
                                                                      : "InPlaceAction_Button") + size
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | (checked ? Styles.StyleSheet.Checked : 0)
    readonly property var fill: Styles.StyleSheet.resolve(styleType, [styleClass], styleStates,
                                                          "PART_ContentPresenter", "Background")
    function styled(type, cls, states, property, fallback) {
        const value = Styles.StyleSheet.resolve(type, [cls], states, "", property)
        return value.kind === "key" ? Theme.ref(value.text) ?? fallback
             : value.kind === "literal" ? Number(value.text)
             : fallback
    }
    readonly property real iconSize: styled("Image", "InPlaceAction_Icon" + size, 0, "Width", 10)
    readonly property var themePadding: styled(styleType, styleClass, 0, "Padding", { left: 3, top: 3, right: 3, bottom: 3 })
    readonly property var themeMargin: styled(styleType, styleClass, 0, "Margin", { left: 3, top: 0, right: 0, bottom: 0 })

    flat: true
    focusPolicy: Qt.NoFocus
    leftPadding: themePadding.left
    rightPadding: themePadding.right
    topPadding: themePadding.top
    bottomPadding: themePadding.bottom
    implicitWidth: iconSize + leftPadding + rightPadding
    implicitHeight: iconSize + topPadding + bottomPadding
    Layout.leftMargin: themeMargin.left
    Layout.rightMargin: themeMargin.right
    Layout.alignment: Qt.AlignVCenter

    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Item {
        opacity: control.enabled ? 1 : control.styled("Image", "InPlaceAction_Icon" + control.size,
                                                      Styles.StyleSheet.Disabled, "Opacity", 0.3)
        Icon {
            anchors.centerIn: parent
            visible: control.iconKey.length > 0
            key: control.iconKey
            color: control.glyphColor
            size: control.iconSize
        }
        Text {
            anchors.centerIn: parent
            visible: control.iconKey.length === 0
            text: control.glyph
            textFormat: Text.PlainText
            font.pixelSize: control.iconSize
            color: control.glyphColor
        }
    }
    background: Rectangle {
        objectName: "InPlaceActionFill"
        color: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent"
             : control.fill.kind === "literal" && control.fill.text !== "Transparent" ? control.fill.text
             : "transparent"
    }
}
