import QtQuick
import Veltrix.Themes
import "IconTable.js" as IconTable

// One icon of the program's icon table by its key ("fa-solid fa-play"); size in device-independent
// pixels, as a font size would give it. An unknown key shows nothing.
Item {
    id: icon
    property string key
    property color color: Theme.iconColor
    property real size: Theme.toolBarIconSize

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        sourceSize.width: Math.ceil(icon.size)
        sourceSize.height: Math.ceil(icon.size)
        source: IconTable.source(icon.key, icon.color)
        smooth: true
    }
}
