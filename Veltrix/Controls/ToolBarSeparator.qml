import QtQuick
import Veltrix.Themes

// Style class "ToolBar_Separator": a thin upright line between tool-bar groups.
Item {
    implicitWidth: 9
    implicitHeight: Theme.toolBarButtonSize
    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: parent.height - 8
        color: Theme.color("Brush/ToolBar.Separator")
    }
}
