import QtQuick
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "TextBox_InPlaceActions": the row of in-place actions (TextFieldAction) at the right
// end of the text field it is placed in, centred on its height. A field holding N actions takes
// the class "WithInPlaceAction", "With2InPlaceActions" or "With3InPlaceActions", whose right
// padding keeps its text clear of them.
RowLayout {
    readonly property var themeMargin: {
        const value = Styles.StyleSheet.resolve("StackPanel", ["TextBox_InPlaceActions"], 0, "", "Margin")
        return (value.kind === "key" ? Theme.ref(value.text) : undefined) ?? { left: 0, top: 0, right: 5, bottom: 0 }
    }
    anchors.right: parent ? parent.right : undefined
    anchors.rightMargin: themeMargin.right
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    spacing: 0
}
