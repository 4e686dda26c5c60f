import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// A row of the side bar: the label in a column 120 wide, the control (the row's further children)
// taking the rest of the width.
RowLayout {
    id: row
    property string label
    property alias labelItem: labelItem

    width: parent ? parent.width : implicitWidth
    spacing: 0

    Label {
        id: labelItem
        text: row.label
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        elide: Text.ElideRight
        color: Theme.textColor
    }
}
