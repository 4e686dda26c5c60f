import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes
import Veltrix.Styles as Styles

// Every application window paints the window background the style's rows choose for it, under
// its content and over its whole area.
T.ApplicationWindow {
    id: window
    color: Theme.ref(Styles.StyleSheet.windowBackground([])) ?? palette.window
}
