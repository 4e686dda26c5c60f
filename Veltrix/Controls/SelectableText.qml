import QtQuick
import Veltrix.Themes

// Read-only text that a user can select and copy: the theme's selection fill, and while enabled
// the shared Copy / Select All menu on a right click. The text is shown as written, never as
// markup. The selection outlives the menu taking the focus, so Copy copies what was selected.
TextEdit {
    id: text

    // The menu a right click opens here: the shared one while enabled, none while disabled.
    readonly property var contextMenu: enabled ? SelectableTextMenu.menu : null

    readOnly: true
    selectByMouse: true
    persistentSelection: true
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.NoWrap
    font.family: Theme.fontFamily
    color: enabled ? Theme.textColor : Theme.ref("TextControlForegroundDisabled") ?? Qt.rgba(1, 1, 1, 0.4)
    selectionColor: Theme.ref("Brush/SelectableTextBlock.Selection.Background") ?? Qt.rgba(0, 0.47, 0.84, 0.44)
    selectedTextColor: color

    // Another text taking the focus clears this one's selection, as a plain text field's does;
    // the menu opened on this text does not.
    onActiveFocusChanged: if (!activeFocus && !(SelectableTextMenu.menu.visible && SelectableTextMenu.target === text)) deselect()

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => {
            if (!text.contextMenu)
                return
            SelectableTextMenu.target = text
            text.contextMenu.popup(text, eventPoint.position.x, eventPoint.position.y)
        }
    }
}
