import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The pane's menu shown in place: one entry per menu item, a "-" header as a separator; an entry
// runs its item's command with the item's parameter.
Column {
    id: actionsMenu
    // Items as the view model gives them: maps of header, command, parameter and separator.
    property var items: []
    signal triggered()

    width: 200
    spacing: 0

    Repeater {
        model: actionsMenu.items
        delegate: Loader {
            required property var modelData
            required property int index
            width: actionsMenu.width
            sourceComponent: modelData.separator ? separator : entry

            Component {
                id: separator
                // As the menus' own separators: the half-transparent menu line inside a margin of 5.
                Rectangle {
                    objectName: "MenuSeparator"
                    height: 11
                    color: "transparent"
                    Rectangle {
                        x: 5
                        y: 5
                        width: parent.width - 10
                        height: 1
                        opacity: 0.5
                        color: (Theme.ref("SystemControlForegroundBaseMediumLowBrush") ?? "transparent")
                    }
                }
            }
            Component {
                id: entry
                MenuItem {
                    objectName: "MenuEntry" + index
                    text: modelData.header
                    onTriggered: {
                        const command = modelData.command
                        if (command)
                            command.execute(modelData.parameter)
                        actionsMenu.triggered()
                    }
                }
            }
        }
    }
}
