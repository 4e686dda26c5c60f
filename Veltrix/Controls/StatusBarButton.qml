import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "StatusBar_Button" ("StatusBar_RepeatButton", "StatusBar_ToggleButton" by its
// styleType): a flat text button on a status bar, as tall as the bar. Transparent at rest, the
// bar's fills under the pointer and pressed; the toggle kind keeps a fill of its own while
// checked. Its text is shown as written.
Button {
    id: control
    property string styleType: "Button"
    readonly property string styleClass: styleType === "ToggleButton" ? "StatusBar_ToggleButton"
                                       : styleType === "RepeatButton" ? "StatusBar_RepeatButton"
                                       : "StatusBar_Button"
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
                                       | (checked ? Styles.StyleSheet.Checked : 0)
    readonly property var fill: Styles.StyleSheet.resolve(styleType, [styleClass], styleStates,
                                                          "PART_ContentPresenter", "Background")
    readonly property var textKey: Styles.StyleSheet.resolve(styleType, [styleClass], styleStates,
                                                             "PART_ContentPresenter", "Foreground")
    readonly property var themePadding: Theme.ref("Thickness/StatusBar.Button.Padding") ?? { left: 5, top: 0, right: 5, bottom: 0 }

    checkable: styleType === "ToggleButton"
    autoRepeat: styleType === "RepeatButton"
    flat: true
    focusPolicy: Qt.NoFocus
    leftPadding: themePadding.left
    rightPadding: themePadding.right
    topPadding: themePadding.top
    bottomPadding: themePadding.bottom
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: label.implicitHeight + topPadding + bottomPadding

    contentItem: Text {
        id: label
        objectName: "StatusBarButtonText"
        text: control.text
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font: control.font
        // A checked toggle at rest asks for the standard checked text, which the theme does not
        // define: the bar's own text colour stays readable on the checked fill.
        color: Theme.ref(control.textKey.text) ?? Theme.ref("Brush/StatusBar.Foreground") ?? Theme.textColor
    }
    background: Rectangle {
        objectName: "StatusBarButtonFill"
        color: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent"
             : control.fill.kind === "literal" && control.fill.text !== "Transparent" ? control.fill.text
             : "transparent"
    }
}
