import QtQuick
import Veltrix.Themes
import Veltrix.Styles as Styles

// Style class "StatusBar": the strip along a window's bottom edge in the accent-dark status bar
// colour, its items in a row inside the bar's padding, stretched to the bar's height. Texts on it
// take the bar's foreground (foreground).
Rectangle {
    id: bar
    default property alias items: row.data
    readonly property var padding: Theme.ref("Thickness/StatusBar.Padding") ?? { left: 5, top: 0, right: 5, bottom: 0 }
    readonly property color foreground:
        Theme.ref(Styles.StyleSheet.resolve("Border", ["StatusBar"], 0, "", "Foreground").text) ?? "white"

    color: Theme.ref(Styles.StyleSheet.resolve("Border", ["StatusBar"], 0, "", "Background").text) ?? "transparent"
    implicitHeight: row.implicitHeight + padding.top + padding.bottom
    implicitWidth: row.implicitWidth + padding.left + padding.right

    Row {
        id: row
        x: bar.padding.left
        y: bar.padding.top
        height: bar.height - bar.padding.top - bar.padding.bottom
    }
}
