import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// A label of a settings grid: left-aligned, vertically centred, in column 0 of its row.
Label {
    property int row: 0
    Layout.row: row
    Layout.column: 0
    Layout.fillWidth: true
    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
    color: Theme.textColor
}
