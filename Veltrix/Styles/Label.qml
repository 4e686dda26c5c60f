import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A label in the theme's text colour; a view's own colour still wins.
T.Label {
    color: enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    linkColor: Theme.ref("SystemAccentColorLight2") ?? "#FF76B9ED"
}
