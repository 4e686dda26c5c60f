import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// A row of the side bar: the label in a column 120 wide, the control (the row's further children)
// taking the rest of the width.
// A label of class "Dialog_TextBlock" takes the dialog text block's size, bottom margin and
// wrapping in place of the side bar's plain text.
RowLayout {
    id: row
    property string label
    property alias labelItem: labelItem
    // "" or "Dialog_TextBlock".
    property string labelClass: ""

    width: parent ? parent.width : implicitWidth
    spacing: 0

    Label {
        id: labelItem
        readonly property string styleClass: row.labelClass
        readonly property bool dialogText: styleClass === "Dialog_TextBlock"
        readonly property var textMargin: Theme.ref("Thickness/Dialog.TextBlock.Margin")
                                          ?? { left: 0, top: 0, right: 0, bottom: 6 }
        text: row.label
        textFormat: Text.PlainText
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        Layout.leftMargin: dialogText ? textMargin.left : 0
        Layout.topMargin: dialogText ? textMargin.top : 0
        Layout.rightMargin: dialogText ? textMargin.right : 0
        Layout.bottomMargin: dialogText ? textMargin.bottom : 0
        wrapMode: dialogText ? Text.Wrap : Text.NoWrap
        elide: dialogText ? Text.ElideNone : Text.ElideRight
        color: Theme.textColor
        Binding on font.pixelSize {
            when: labelItem.dialogText
            value: Theme.ref("Double/Dialog.TextBlock.FontSize") ?? 14
        }
    }
}
