import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Veltrix.Styles as Styles
import Veltrix.Themes
import "IconTable.js" as IconTable

// One icon of the program's icon table by its key ("fa-solid fa-play"); size in device-independent
// pixels, as a font size would give it. Drawn as shapes in the icon's colour; an unknown key shows
// nothing.
Item {
    id: icon
    property string key
    property color color: Theme.iconColor
    property real size: Theme.toolBarIconSize

    implicitWidth: size
    implicitHeight: size

    Item {
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: icon.size / 24

        // The shapes exist only while the icon is in a window. A tool-bar button moved into the
        // closed overflow pop-up and back leaves its window and returns; Qt 6.4's software scene
        // graph can then draw a shape kept over that trip from state it no longer has (and crash),
        // so the shapes are made again for the window they come back to.
        Repeater {
            model: icon.Window.window ? IconTable.parts(icon.key) : []
            delegate: Shape {
                required property var modelData
                // Hidden where the software renderer would draw it outside its clip.
                visible: !Styles.ShapeClip.outside
                anchors.fill: parent
                antialiasing: true
                ShapePath {
                    fillColor: modelData.filled ? icon.color : "transparent"
                    strokeColor: modelData.filled ? "transparent" : icon.color
                    strokeWidth: modelData.filled ? -1 : modelData.width
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: modelData.d }
                }
            }
        }
    }
}
