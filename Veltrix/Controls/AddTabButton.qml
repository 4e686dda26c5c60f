import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "AddTabItem": the square button beside a row of tabs that creates a new tab. The
// tab header's fill and no border; the pointer-over fill under the pointer; disabled it draws no
// fill and lets the pointer through to what lies beneath. The glyph is an icon of the table
// (iconKey) or a character (glyph), shown as written.
Button {
    id: control
    property string iconKey
    property string glyph
    property color glyphColor: Theme.iconColor
    // The theme names a tool tip key that no dictionary defines; a view may give its own text.
    property string toolTipText: Theme.ref("String/Common.CreateTab.WithGesture") ?? ""

    readonly property string styleClass: "AddTabItem"
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
    // The presenter's fill for a state. A row naming a key that no dictionary defines gives no
    // value: the pressed row then leaves the fill to the rows below it.
    function fillFor(states) {
        const value = Styles.StyleSheet.resolve("Button", [styleClass], states, "PART_ContentPresenter",
                                                "Background")
        if (value.kind !== "key")
            return "transparent"
        const colour = Theme.ref(value.text)
        if (colour === undefined && (states & Styles.StyleSheet.Pressed))
            return fillFor(states & ~Styles.StyleSheet.Pressed)
        return colour ?? "transparent"
    }
    readonly property color fill: fillFor(styleStates)
    readonly property real size: Theme.ref("Double/AddTabItemButton.Size") ?? 32
    readonly property var themePadding: Theme.ref("Thickness/AddTabItemButton.Padding")
                                        ?? { left: 8, top: 8, right: 8, bottom: 8 }

    focusPolicy: Qt.NoFocus
    implicitWidth: size
    implicitHeight: size
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom
    Layout.alignment: Qt.AlignCenter

    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            visible: control.iconKey.length > 0
            key: control.iconKey
            color: control.glyphColor
            size: Math.min(parent.width, parent.height)
        }
        Text {
            anchors.centerIn: parent
            visible: control.iconKey.length === 0
            text: control.glyph
            textFormat: Text.PlainText
            color: control.glyphColor
        }
    }
    background: Rectangle {
        objectName: "AddTabItemFill"
        color: control.fill
    }
}
