pragma Singleton
import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The one context menu that every selectable text shares: it acts on the text it was last opened
// on (target), copying that text's selection or selecting all of it. Copy is offered while the
// text has a selection, Select All while it has any text.
QtObject {
    property Item target: null

    readonly property Menu menu: Menu {
        objectName: "SelectableTextMenu"
        // The text gets its focus back, and so keeps the selection that Select All made.
        onClosed: if (target) target.forceActiveFocus()
        MenuItem {
            objectName: "SelectableTextCopy"
            text: Theme.ref("String/Common.Copy") ?? ""
            enabled: target !== null && target.selectedText.length > 0
            onTriggered: target.copy()
        }
        MenuItem {
            objectName: "SelectableTextSelectAll"
            text: Theme.ref("String/Common.SelectAll") ?? ""
            enabled: target !== null && target.text.length > 0
            onTriggered: target.selectAll()
        }
    }
}
