import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "TextBox_InPlaceAction": a small square action inside a text box (a clear or reveal
// button), in a TextFieldActions panel. It never takes the keyboard focus, so typing goes on in
// the text box after a click. Flat at rest, the standard button fills under the pointer and
// pressed (and checked, when checkable); a disabled action draws no fill and lets a click through
// to the text box. The glyph is an icon of the table (iconKey) or a character, shown as written.
Button {
    id: control
    property string iconKey
    property string glyph
    property color glyphColor: Theme.iconColor
    property string toolTipText

    readonly property string styleType: checkable ? "ToggleButton" : "Button"
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | (checked ? Styles.StyleSheet.Checked : 0)
    function styled(part, property, fallback) {
        const value = Styles.StyleSheet.resolve(styleType, ["TextBox_InPlaceAction"], styleStates, part, property)
        return value.kind === "key" ? Theme.ref(value.text) ?? fallback
             : value.kind === "literal" ? value.text
             : value.kind === "none" ? null
             : fallback
    }
    readonly property real side: styled("", "Width", 20)
    readonly property var themePadding: styled("", "Padding", { left: 4, top: 4, right: 4, bottom: 4 })
    readonly property var themeMargin: styled("", "Margin", { left: 1, top: 0, right: 1, bottom: 0 })
    readonly property var fill: styled("PART_ContentPresenter", "Background", null)
    // The standard button's disabled text colour for the glyph of a disabled action.
    readonly property color shownColor: enabled ? glyphColor
                                                : Theme.ref("ButtonForegroundDisabled")
                                                  ?? Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)

    flat: true
    focusPolicy: Qt.NoFocus
    implicitWidth: side
    implicitHeight: side
    leftPadding: themePadding.left
    rightPadding: themePadding.right
    topPadding: themePadding.top
    bottomPadding: themePadding.bottom
    Layout.leftMargin: themeMargin.left
    Layout.rightMargin: themeMargin.right
    Layout.alignment: Qt.AlignVCenter

    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            visible: control.iconKey.length > 0
            key: control.iconKey
            color: control.shownColor
            size: Math.min(control.availableWidth, control.availableHeight)
        }
        Text {
            anchors.centerIn: parent
            visible: control.iconKey.length === 0
            text: control.glyph
            textFormat: Text.PlainText
            font.pixelSize: Math.min(control.availableWidth, control.availableHeight)
            color: control.shownColor
        }
    }
    background: Rectangle {
        objectName: "TextFieldActionFill"
        radius: (Theme.ref("ControlCornerRadius") ?? { topLeft: 4 }).topLeft
        color: control.fill === null || control.fill === "Transparent" ? "transparent" : control.fill
    }
}
