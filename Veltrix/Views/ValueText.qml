import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// The read-out beside a slider, or a unit after it: vertically centred with a padding of 10.
Label {
    property real columnWidth: 40
    Layout.preferredWidth: columnWidth
    Layout.alignment: Qt.AlignVCenter
    horizontalAlignment: Text.AlignRight
    padding: 10
    color: Theme.textColor
}
