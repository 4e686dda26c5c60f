import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// A unit after a read-out: semi-bold, vertically centred, padding 10.
Label {
    Layout.preferredWidth: 50
    Layout.alignment: Qt.AlignVCenter
    padding: 10
    font.weight: 600
    color: Theme.textColor
}
