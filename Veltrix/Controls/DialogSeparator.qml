import QtQuick
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style classes "Dialog_Separator", "..._Micro", "..._Small", "..._Large": a gap between the
// blocks of a dialog that paints nothing. Both its sides take the size, so it keeps the gap in a
// column and in a row alike. "ControlButton" is the gap between two buttons of the bar; it fixes
// only the width.
Item {
    property string kind: ""
    readonly property string styleClass: kind === "ControlButton" ? "Dialog_ControlButton_Separator"
                                                                  : "Dialog_Separator" + (kind === "" ? "" : "_" + kind)
    readonly property string suffix: kind === "" || kind === "ControlButton" ? "" : "." + kind
    readonly property real fallback: kind === "Micro" ? 3 : kind === "Small" ? 6 : kind === "Large" ? 40
                                   : kind === "ControlButton" ? 15 : 20

    // What the style's rows give the separator's line: nothing for these classes.
    readonly property var line: Styles.StyleSheet.resolve("Separator", [styleClass], 0, "", "Background")

    implicitWidth: kind === "ControlButton" ? Theme.ref("Double/Dialog.ControlButton.Separator.Width") ?? 15
                                            : Theme.ref("Double/Dialog.Separator.Width" + suffix) ?? fallback
    implicitHeight: kind === "ControlButton" ? 0 : Theme.ref("Double/Dialog.Separator.Height" + suffix) ?? fallback
    Layout.preferredWidth: implicitWidth
    Layout.preferredHeight: implicitHeight
    Layout.fillWidth: false

    Rectangle {
        visible: parent.line.kind === "key"
        anchors.fill: parent
        color: parent.line.kind === "key" ? Theme.ref(parent.line.text) ?? "transparent" : "transparent"
    }
}
