import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// What every button of a dialog shares: its margin, padding, minimum width and alignments come
// from the style's rows for its class. A class whose rows draw the face (the accent button, while
// it has the keyboard focus) takes the brushes they give it; where they give nothing, or a key no
// dictionary defines, the button keeps the style's standard look of its state, which the other
// classes keep throughout.
Button {
    id: control
    required property string styleClass
    property bool faceFromRows: false
    readonly property string styleType: checkable ? "ToggleButton" : "Button"
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | (checked ? Styles.StyleSheet.Checked : 0)
                                       | (activeFocus ? Styles.StyleSheet.Focus : 0)

    function styled(property, fallback) {
        const value = Styles.StyleSheet.resolve(styleType, [styleClass], 0, "", property)
        return value.kind === "key" ? Theme.ref(value.text) ?? fallback
             : value.kind === "literal" ? value.text
             : fallback
    }
    // A theme value the rows give one brush of the button's face in its state, or undefined.
    function faceBrush(property) {
        if (!faceFromRows)
            return undefined
        const value = Styles.StyleSheet.resolve(styleType, [styleClass], styleStates, "PART_ContentPresenter",
                                                property)
        return value.kind === "key" ? Theme.ref(value.text) ?? undefined : undefined
    }

    readonly property var buttonMargin: styled("Margin", { left: 0, top: 0, right: 0, bottom: 0 })
    readonly property var buttonPadding: styled("Padding", { left: 6, top: 6, right: 6, bottom: 6 })
    readonly property real minimumWidth: Number(styled("MinWidth", 0))
    readonly property string verticalAlignment: styled("VerticalAlignment", "")
    readonly property string horizontalAlignment: styled("HorizontalAlignment", "")
    readonly property var faceFill: faceBrush("Background")
    readonly property var faceBorder: faceBrush("BorderBrush")
    readonly property var faceText: faceBrush("Foreground")

    leftPadding: buttonPadding.left
    topPadding: buttonPadding.top
    rightPadding: buttonPadding.right
    bottomPadding: buttonPadding.bottom
    // The class's minimum width in place of the standard face's own.
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    Layout.minimumWidth: minimumWidth
    Layout.fillHeight: verticalAlignment === "Stretch"
    Layout.alignment: horizontalAlignment === "Right" ? Qt.AlignRight | Qt.AlignVCenter : 0
    Layout.leftMargin: buttonMargin.left
    Layout.topMargin: buttonMargin.top
    Layout.rightMargin: buttonMargin.right
    Layout.bottomMargin: buttonMargin.bottom

    // The style's button face takes the brushes the rows give it in place of its standard ones.
    Binding {
        target: control.background
        property: "fill"
        when: control.faceFill !== undefined && control.background !== null
        value: control.faceFill
    }
    Binding {
        target: control.background
        property: "borderBrush"
        when: control.faceBorder !== undefined && control.background !== null
        value: control.faceBorder
    }
    Binding {
        target: control.contentItem
        property: "color"
        when: control.faceText !== undefined && control.contentItem !== null
        value: control.faceText
    }
}
