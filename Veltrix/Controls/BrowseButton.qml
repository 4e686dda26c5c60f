import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// Style class "BrowseButton": the standard button showing "…" that opens a picker, a little apart
// from the field before it (the theme's left margin), vertically centred. Checkable, it is the
// toggle-button kind of the class and looks the same.
Button {
    id: control
    readonly property var themePadding: Theme.ref("Thickness/BrowseButton.Padding")
                                        ?? { left: 8, top: 8, right: 8, bottom: 8 }
    readonly property var themeMargin: Theme.ref("Thickness/BrowseButton.Margin")
                                       ?? { left: 5, top: 0, right: 0, bottom: 0 }

    text: "\u2026"
    leftPadding: themePadding.left
    topPadding: themePadding.top
    rightPadding: themePadding.right
    bottomPadding: themePadding.bottom
    Layout.leftMargin: themeMargin.left
    Layout.topMargin: themeMargin.top
    Layout.rightMargin: themeMargin.right
    Layout.bottomMargin: themeMargin.bottom
    Layout.alignment: Qt.AlignVCenter
}
