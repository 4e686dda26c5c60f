import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "StatusBar_Button" ("StatusBar_RepeatButton", "StatusBar_ToggleButton" by its
// styleType): a flat text button on a status bar, as tall as the bar. Transparent at rest, the
// bar's fills under the pointer and pressed; the toggle kind keeps a fill of its own while
// checked. Its text is shown as written; with dropDown set a small arrow (class
// "StatusBar_DropDownIcon") follows it, sized and spaced by the style's rows.
Button {
    id: control
    property string styleType: "Button"
    property bool dropDown: false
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
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: content.implicitHeight + topPadding + bottomPadding

    // The drop-down arrow's size, margin and opacity: the program's icon stands in for an image.
    readonly property var arrowSize: Theme.ref(Styles.StyleSheet.resolve("Icon", ["StatusBar_DropDownIcon"], styleStates,
                                                                         "", "Width").text) ?? 8
    readonly property var arrowMargin: Theme.ref(Styles.StyleSheet.resolve("Icon", ["StatusBar_DropDownIcon"], styleStates,
                                                                           "", "Margin").text) ?? { left: 5, top: 0, right: 1, bottom: 0 }
    readonly property var arrowOpacity: Theme.ref(Styles.StyleSheet.resolve("Icon", ["StatusBar_DropDownIcon"], styleStates,
                                                                            "", "Opacity").text) ?? 1

    contentItem: Item {
        id: content
        implicitWidth: label.implicitWidth + (arrow.visible ? control.arrowMargin.left + arrow.width + control.arrowMargin.right : 0)
        implicitHeight: Math.max(label.implicitHeight, arrow.visible ? arrow.height : 0)
        Text {
            id: label
            objectName: "StatusBarButtonText"
            height: parent.height
            text: control.text
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            font: control.font
            // The key the rows give the state; a theme without it leaves the bar's own text colour.
            color: Theme.ref(control.textKey.text) ?? Theme.ref("Brush/StatusBar.Foreground") ?? Theme.textColor
        }
        Icon {
            id: arrow
            objectName: "StatusBarDropDownIcon"
            visible: control.dropDown
            x: label.width + control.arrowMargin.left
            anchors.verticalCenter: parent.verticalCenter
            size: control.arrowSize
            key: "fa-solid fa-caret-down"
            color: label.color
            opacity: control.arrowOpacity
        }
    }
    background: Rectangle {
        objectName: "StatusBarButtonFill"
        color: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent"
             : control.fill.kind === "literal" && control.fill.text !== "Transparent" ? control.fill.text
             : "transparent"
    }
}
