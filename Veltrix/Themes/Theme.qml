pragma Singleton
import QtQuick

// The dark theme: colours and brushes under their resource keys, the sizes of the tool-bar
// controls and the font families. Views look colours up through color(key), so a palette
// replaced here reaches every binding that asked for it.
QtObject {
    id: theme

    // Resource key -> colour (ARGB hexadecimal where alpha matters).
    property var palette: ({
        "Color/Window.Background": "#1e1e1e",
        "Color/Button.Background": "#3a3a3c",
        "Color/Control.Background": "#2d2d30",
        "Color/Control.Border": "#4a4a4e",
        "Brush/Window.Background": "#1e1e1e",
        "Brush/Accent": "#ff0078d7",
        "Brush/WorkingArea.Background": "#101014",
        "Brush/WorkingArea.Panel.Background": "#252528",
        "Brush/ControlBackgroundDisabled": "#2a2a2c",
        "Brush/ControlForegroundDisabled": "#6e6e72",
        "Brush/ControlBackgroundPressed": "#0e639c",
        "Brush/ControlForeground": "#ffffff",
        "Brush/ControlBackgroundPointerOver": "#505054",
        "Brush/ToolBar.Background": "#1e1e1e",
        "Brush/ToolBar.Separator": "#4a4a4e",
        "Brush/ToolBar.Checked": "#3f3f46",
        "Brush/Popup.Background": "#2d2d30",
        "Brush/Popup.Border": "#4a4a4e",
        "Brush/Text.Foreground": "#e0e0e0",
        "Brush/Icon.Foreground": "#d3d3d3",
        "DefaultLabelBrush": "#3a3a3c"
    })

    // The colour under key; an unknown key is transparent.
    function color(key) {
        const value = palette[key]
        return value !== undefined ? value : "transparent"
    }

    readonly property color textColor: color("Brush/Text.Foreground")
    readonly property color iconColor: color("Brush/Icon.Foreground")

    // Families of the packaged fonts (fonts-dejavu-core) standing in for the unpackaged ones.
    readonly property string fontFamily: "DejaVu Sans"
    readonly property string monoFontFamily: "DejaVu Sans Mono"
    readonly property int fontSize: 12

    // Tool bar.
    readonly property int toolBarButtonSize: 34
    readonly property int toolBarIconSize: 18
    readonly property int toolBarPadding: 2
    readonly property int popupOpacityPercent: 85
}
