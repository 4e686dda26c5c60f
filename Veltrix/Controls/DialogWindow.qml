import QtQuick
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "Dialog" on a window: the user cannot resize it, it keeps out of the task bar as a
// dialog standing over the window it belongs to, and its height is the one its content asks for,
// no taller than the screen, following the content as it grows or shrinks; its width stays as the
// view sets it.
Window {
    id: window
    readonly property string styleClass: "Dialog"
    // The height the content asks for: a view binds it to its content's implicit height.
    property real contentHeight: 0
    readonly property int shownHeight: Math.ceil(Screen.desktopAvailableHeight > 0
                                                 ? Math.min(contentHeight, Screen.desktopAvailableHeight)
                                                 : contentHeight)

    flags: Qt.Dialog
    height: shownHeight
    minimumWidth: width
    maximumWidth: width
    minimumHeight: shownHeight
    maximumHeight: shownHeight
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? "black"
}
