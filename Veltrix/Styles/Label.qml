import QtQuick
import QtQuick.Templates as T
import Veltrix.Themes

// A label in the theme's text colour, its text shown as written (names, titles and messages
// that hold markup show those characters and load nothing); a view's own colour and text format
// still win.
T.Label {
    textFormat: Text.PlainText
    color: enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    linkColor: Theme.ref("SystemAccentColorLight2") ?? "#FF76B9ED"
}
