import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "CaptionButton" (the close button also "CaptionButton_Close"): one button of a
// title bar the program draws itself, acting on its window. Clear at rest, so the title bar shows
// through; the state brushes under the pointer and pressed. Its glyph is drawn from plain shapes
// in an 11-wide box.
Button {
    id: control
    // What it does: "fullScreen", "minimise", "maximise" (which also restores) or "close".
    required property string kind
    // The window the button acts on: the one it stands in unless a view names another.
    property Window target: Window.window
    property color glyphColor: Theme.textColor

    readonly property var styleClasses: kind === "close" ? ["CaptionButton", "CaptionButton_Close"] : ["CaptionButton"]
    readonly property int styleStates: (hovered ? Styles.StyleSheet.PointerOver : 0)
                                       | (down ? Styles.StyleSheet.Pressed : 0)
                                       | (enabled ? 0 : Styles.StyleSheet.Disabled)
    readonly property var fill: Styles.StyleSheet.resolve("Button", styleClasses, styleStates,
                                                          "PART_ContentPresenter", "Background")
    // A window of one fixed size has nothing to maximise.
    readonly property bool resizable: target !== null
                                      && (target.minimumWidth !== target.maximumWidth
                                          || target.minimumHeight !== target.maximumHeight)

    implicitWidth: 45
    implicitHeight: 30
    padding: 0
    // The pointer's state is the button's whole look.
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    enabled: kind !== "maximise" || resizable

    contentItem: Item {
        // The glyph's box: 11 wide, as high as the glyph's own extent at that width, 2 around.
        Item {
            id: glyph
            objectName: "CaptionGlyph"
            anchors.centerIn: parent
            width: 11
            height: control.kind === "minimise" ? 11 * 205 / 2048 : 11
            readonly property real stroke: 11 * 205 / 2048

            // Minimise: a bar over the full width.
            Rectangle {
                visible: control.kind === "minimise"
                anchors.fill: parent
                color: control.glyphColor
            }
            // Maximise or restore: a square frame.
            Rectangle {
                visible: control.kind === "maximise"
                anchors.fill: parent
                color: "transparent"
                border.width: glyph.stroke
                border.color: control.glyphColor
            }
            // Close: two bars from corner to corner; full screen: one bar along the falling
            // diagonal with an arrow head in each of its corners.
            Repeater {
                model: control.kind === "close" ? [45, -45] : control.kind === "fullScreen" ? [45] : []
                Rectangle {
                    required property var modelData
                    anchors.centerIn: parent
                    width: glyph.width * Math.SQRT2
                    height: glyph.stroke
                    rotation: modelData
                    antialiasing: true
                    color: control.glyphColor
                }
            }
            Repeater {
                model: control.kind === "fullScreen" ? 4 : 0
                Rectangle {
                    required property int index
                    // The two legs of each head, 819 of 2048 long, in the top-left and
                    // bottom-right corners.
                    readonly property bool far: index >= 2
                    readonly property bool upright: index % 2 === 1
                    width: upright ? glyph.stroke : glyph.width * 819 / 2048
                    height: upright ? glyph.width * 819 / 2048 : glyph.stroke
                    x: far ? glyph.width - width : 0
                    y: far ? glyph.height - height : 0
                    color: control.glyphColor
                }
            }
        }
    }

    background: Rectangle {
        objectName: "CaptionButtonFill"
        color: control.fill.kind === "key" ? Theme.ref(control.fill.text) ?? "transparent"
             : control.fill.kind === "literal" ? control.fill.text
             : "transparent"
    }

    onClicked: {
        if (!target)
            return
        if (kind === "close")
            target.close()
        else if (kind === "minimise")
            target.showMinimized()
        else if (kind === "maximise")
            target.visibility === Window.Maximized ? target.showNormal() : target.showMaximized()
        else if (kind === "fullScreen")
            target.visibility === Window.FullScreen ? target.showNormal() : target.showFullScreen()
    }
}
