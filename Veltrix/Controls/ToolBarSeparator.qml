import QtQuick
import Veltrix.Themes

// Style class "ToolBar_Separator": a thin upright line between tool-bar groups.
Item {
    readonly property var margin: Theme.ref("Thickness/ToolBar.Separator.Margin") ?? { left: 4, top: 4, right: 4, bottom: 4 }
    implicitWidth: 1 + margin.left + margin.right
    implicitHeight: Theme.ref("Double/ToolBar.Button.Size") ?? 32
    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: parent.height - parent.margin.top - parent.margin.bottom
        color: Theme.ref("Brush/Separator.Background") ?? "gray"
    }
}
