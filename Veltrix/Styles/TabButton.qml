import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import Veltrix.Styles as Styles

// A tab header: the selected tab's text in the selected colour, the others' in the plain header
// colour; a tab that is not selected shows its pointer-over fill under the pointer. Font size 12
// and padding 8 in every state.
T.TabButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    readonly property var themePadding: Theme.ref("Thickness/TabItem.Header.Button.Padding") ?? { left: 8, top: 8, right: 8, bottom: 8 }
    padding: themePadding.left
    spacing: 6
    font.pixelSize: Theme.ref("Double/TabItem.Header.FontSize") ?? 12
    icon.width: 16
    icon.height: 16

    // The header presenter's text and fill as the style's rows give the tab's selection and
    // pointer state.
    readonly property int styleStates: (checked ? Styles.StyleSheet.Selected : 0)
                                       | (hovered ? Styles.StyleSheet.PointerOver : 0)
    readonly property var headerText: Styles.StyleSheet.resolve("TabItem", [], styleStates,
                                                                "PART_ContentPresenter", "Foreground")
    readonly property var headerFill: Styles.StyleSheet.resolve("TabItem", [], styleStates,
                                                                "PART_ContentPresenter", "Background")

    contentItem: ButtonContent {
        control: control
        color: Theme.ref(control.headerText.text) ?? Theme.textColor
        opacity: control.enabled ? 1 : 0.5
    }

    background: Rectangle {
        objectName: "StyleTabBackground"
        implicitHeight: 32
        color: Theme.ref(control.headerFill.text) ?? "transparent"
        border.width: 1
        border.color: control.checked ? Theme.ref("Brush/TabItem.Header.Border.Selected") ?? "transparent"
                    : control.hovered ? Theme.ref("Brush/TabItem.Header.Border.PointerOver") ?? "transparent"
                    : Theme.ref("Brush/TabItem.Header.Border") ?? "transparent"
    }

    FocusFrame { control: control }
}
