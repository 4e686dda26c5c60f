pragma Singleton
import QtQuick
import Veltrix.Themes

// The theme for the views: ref(key) is the key's live value through the application's theme
// (a colour with the brush's opacity in its alpha, a gradient, a number, a thickness, corner
// radii) or undefined, so `prop: Theme.ref(key) ?? default` keeps the default where the theme
// gives nothing. The few named values below are read from keys too, for the many texts, icons and
// tool bars that share them.
QtObject {
    id: theme

    function ref(key) {
        ThemeRegistry.revision;
        return ThemeRegistry.value(key);
    }

    // The value a style of the theme gives a property (for example the pop-up border's opacity).
    function style(selector, property) {
        ThemeRegistry.revision;
        return ThemeRegistry.styleValue(selector, property);
    }

    // The toolkit's text colour where the colour set gives the buttons none (the light set).
    readonly property color textColor: ref("Color/Button.Foreground") ?? ref("TextControlForeground") ?? "white"
    readonly property color iconColor: ref("Brush/Icon") ?? textColor

    // The packaged fonts (fonts-dejavu-core) of the controls.
    readonly property string fontFamily: "DejaVu Sans"
    readonly property string monoFontFamily: ref("FontFamily/DefaultSystemFixWidth") ?? "DejaVu Sans Mono"
    // The application's own fonts (its resources "SourceCodePro" and "Montserrat"): the fetched
    // faces, or DejaVu where they were not fetched.
    readonly property string sourceCodeProFamily: ref("SourceCodePro") ?? "DejaVu Sans Mono"
    readonly property string montserratFamily: ref("Montserrat") ?? "DejaVu Sans"
    readonly property int fontSize: 12

    // Tool bar.
    readonly property int toolBarButtonSize: ref("Double/ToolBar.Button.Size") ?? 32
    readonly property int toolBarIconSize: ref("Double/ToolBar.Button.Icon.Size") ?? 18
    readonly property int toolBarPadding: (ref("Thickness/ToolBar.Padding") ?? { left: 3 }).left
    // Neighbouring buttons stand apart by both their margins.
    readonly property int toolBarButtonMargin: (ref("Thickness/ToolBar.Button.Margin") ?? { left: 2 }).left
    readonly property int toolBarButtonSpacing: 2 * toolBarButtonMargin
    // A strip's items stand its padding plus a button's own margin from its edges.
    readonly property int toolBarInset: toolBarPadding + toolBarButtonMargin
}
