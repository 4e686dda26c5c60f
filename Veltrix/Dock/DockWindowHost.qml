import QtQuick
import QtQuick.Window
import Veltrix.Themes
import Veltrix.Styles as Styles

// A floating dock window: a window of its own over the main window. Closing it docks its panes
// back into the layout.
Window {
    id: floating
    property var dockWindow: null
    objectName: "DockWindow_" + (dockWindow ? dockWindow.title : "")
    title: dockWindow ? dockWindow.title : ""
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? "black"
    flags: Qt.Tool | (dockWindow && dockWindow.topmost ? Qt.WindowStaysOnTopHint : 0)
    visible: true
    x: dockWindow ? dockWindow.x : 0
    y: dockWindow ? dockWindow.y : 0
    width: dockWindow ? Math.max(dockWindow.width, 120) : 400
    height: dockWindow ? Math.max(dockWindow.height, 80) : 300
    onXChanged: if (dockWindow) dockWindow.x = x
    onYChanged: if (dockWindow) dockWindow.y = y
    onWidthChanged: if (dockWindow) dockWindow.width = width
    onHeightChanged: if (dockWindow) dockWindow.height = height
    // Set while the program shuts down: the window then stays in the layout for the next start.
    property bool shutdown: false
    onClosing: if (dockWindow && !shutdown) dockWindow.dockBack()
    // A stored place may lie on a screen that is gone or smaller now.
    Component.onCompleted: if (dockWindow) dockWindow.keepOnScreen()

    DockHost {
        anchors.fill: parent
        dock: floating.dockWindow ? floating.dockWindow.layout : null
    }
}
