import QtQuick
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "Dialog" on a window: the user cannot resize it, it keeps out of the task bar as a
// dialog standing over the window it belongs to, and its height is the one its content asks for,
// no taller than the screen, following the content as it grows or shrinks; its width stays as the
// view sets it.
//
// A window whose content extends into the title bar draws its own: no system frame, a caption
// area over the top of the content that moves the window when dragged (through the window
// system's own move request), and, where the view asks for them, the caption buttons at its right.
// Where the window system is not known to draw frameless windows the system title bar stays.
Window {
    id: window
    readonly property string styleClass: "Dialog"
    // The height the content asks for: a view binds it to its content's implicit height.
    property real contentHeight: 0
    readonly property int shownHeight: Math.ceil(Screen.desktopAvailableHeight > 0
                                                 ? Math.min(contentHeight, Screen.desktopAvailableHeight)
                                                 : contentHeight)
    // The view's content reaches into the title bar; with the caption buttons or without.
    property bool extendsIntoTitleBar: false
    property bool captionButtons: false
    // X11, Wayland and the offscreen platform draw a frameless window as asked; elsewhere the
    // program keeps the system's title bar rather than leave a window that cannot be moved.
    readonly property bool framelessAllowed: ["xcb", "offscreen"].indexOf(Qt.platform.pluginName) >= 0
                                             || Qt.platform.pluginName.startsWith("wayland")
    readonly property bool ownTitleBar: extendsIntoTitleBar && framelessAllowed
    // The platform's usual title-bar height: the caption buttons' own.
    readonly property int captionHeight: 30

    flags: ownTitleBar ? Qt.Dialog | Qt.FramelessWindowHint : Qt.Dialog
    height: shownHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: shownHeight
    maximumHeight: shownHeight
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? "black"

    // Below the content: the content's own controls keep the pointer, the rest of the strip moves
    // the window.
    MouseArea {
        id: captionArea
        objectName: "CaptionArea"
        visible: window.ownTitleBar
        width: window.width
        height: window.captionHeight
        property point pressedAt
        property point windowAt
        property bool movingByHand: false
        onPressed: mouse => {
            // A window system without move requests (none running, or one that refuses) gets the
            // window moved by hand as the pointer goes.
            movingByHand = !window.startSystemMove()
            pressedAt = mapToGlobal(mouse.x, mouse.y)
            windowAt = Qt.point(window.x, window.y)
        }
        onPositionChanged: mouse => {
            if (!movingByHand)
                return
            const now = mapToGlobal(mouse.x, mouse.y)
            window.x = windowAt.x + now.x - pressedAt.x
            window.y = windowAt.y + now.y - pressedAt.y
        }
        onReleased: movingByHand = false
    }

    // A resizable window without the system frame is resized at its edges, by the window system.
    Repeater {
        model: window.ownTitleBar && (window.minimumWidth !== window.maximumWidth
                                      || window.minimumHeight !== window.maximumHeight)
               ? [Qt.LeftEdge, Qt.RightEdge, Qt.TopEdge, Qt.BottomEdge] : []
        MouseArea {
            required property int modelData
            readonly property bool across: modelData === Qt.LeftEdge || modelData === Qt.RightEdge
            z: 2
            x: modelData === Qt.RightEdge ? window.width - width : 0
            y: modelData === Qt.BottomEdge ? window.height - height : 0
            width: across ? 4 : window.width
            height: across ? window.height : 4
            cursorShape: across ? Qt.SizeHorCursor : Qt.SizeVerCursor
            onPressed: window.startSystemResize(modelData)
        }
    }

    CaptionButtons {
        objectName: "CaptionButtons"
        visible: window.ownTitleBar && window.captionButtons
        z: 1
        anchors.right: parent.right
        height: window.captionHeight
        target: window
    }
}
