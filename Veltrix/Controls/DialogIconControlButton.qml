import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "Dialog_IconControlButton": a dialog button that shows one icon of the program's
// icon table (class "Dialog_IconControlButton_Icon") in place of a label, in the theme's icon-button
// padding, with no minimum width. Checkable, it is the toggle button of the same class.
DialogButton {
    id: control
    property string iconKey
    property color iconColor: Theme.iconColor
    property string toolTipText
    readonly property real iconSize: {
        const value = Styles.StyleSheet.resolve("Image", ["Dialog_IconControlButton_Icon"], 0, "", "Width")
        return value.kind === "key" ? Theme.ref(value.text) ?? 14 : 14
    }

    styleClass: "Dialog_IconControlButton"
    ToolTip.visible: hovered && toolTipText.length > 0
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    // The icon keeps its own size in the middle of whatever room the button has.
    contentItem: Item {
        implicitWidth: glyph.implicitWidth
        implicitHeight: glyph.implicitHeight
        Icon {
            id: glyph
            objectName: "DialogIconControlButtonIcon"
            readonly property string styleClass: "Dialog_IconControlButton_Icon"
            anchors.centerIn: parent
            key: control.iconKey
            color: control.iconColor
            size: control.iconSize
        }
    }
}
