pragma Singleton
import QtQuick
import Veltrix.Themes

// The theme for the views: ref(key) is the key's live value through the application's theme
// (a colour with the brush's opacity in its alpha, a gradient, a number, a thickness, corner
// radii) or undefined, so `prop: Theme.ref(key) ?? default` keeps the default where the theme
// gives nothing. The older names below forward to the theme's keys for views not yet moved.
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

    // Older names of keys, and the keys the applied theme leaves undefined that views used for
    // their state colours: these forward to the keys that now give those looks.
    readonly property var legacyKeys: ({
        "Color/Control.Background": "Color/Button.Background",
        "Brush/ToolBar.Separator": "Brush/Separator.Background",
        "Brush/ToolBar.Checked": "ToggleButtonBackgroundChecked",
        "Brush/Popup.Background": "ComboBoxDropDownBackground",
        "Brush/Popup.Border": "ComboBoxDropDownBorderBrush",
        "Brush/Text.Foreground": "Color/Button.Foreground",
        "Brush/Icon.Foreground": "Brush/Icon",
        "Brush/ControlBackgroundPressed": "ToggleButtonBackgroundChecked",
        "Brush/ControlBackgroundPointerOver": "ButtonBackgroundPointerOver",
        "Brush/ControlBackgroundDisabled": "ButtonBackgroundDisabled",
        "Brush/ControlForegroundDisabled": "TextControlForegroundDisabled",
        "Brush/ControlForeground": "Color/Button.Foreground"
    })

    // The colour under key (older face); a key that gives no colour is transparent.
    function color(key) {
        const forwarded = legacyKeys[key];
        const value = ref(forwarded !== undefined ? forwarded : key);
        if (value === undefined || value === null)
            return "transparent";
        return value.stops !== undefined ? value.stops[0].color : value;
    }

    readonly property color textColor: ref("Color/Button.Foreground") ?? ref("TextControlForeground") ?? "white"
    readonly property color iconColor: ref("Brush/Icon") ?? textColor

    // Families of the packaged fonts (fonts-dejavu-core) standing in for the unpackaged ones.
    readonly property string fontFamily: "DejaVu Sans"
    readonly property string monoFontFamily: ref("FontFamily/DefaultSystemFixWidth") ?? "DejaVu Sans Mono"
    readonly property int fontSize: 12

    // Tool bar.
    readonly property int toolBarButtonSize: ref("Double/ToolBar.Button.Size") ?? 32
    readonly property int toolBarIconSize: ref("Double/ToolBar.Button.Icon.Size") ?? 18
    readonly property int toolBarPadding: (ref("Thickness/ToolBar.Padding") ?? { left: 3 }).left
    readonly property int popupOpacityPercent: Math.round(100 * Number(style("Border.SessionControl_FilterParamsPopup", "Opacity") ?? 0.85))
}
