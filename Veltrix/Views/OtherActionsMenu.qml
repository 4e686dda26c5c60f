import QtQuick
import QtQuick.Controls
import Veltrix.Themes

// The pane's menu shown in place: one entry per menu item, a "-" header as a separator; an entry
// runs its item's command with the item's parameter.
Column {
    id: menu
    // Items as the view model gives them: maps of Header, Command and CommandParameter.
    property var items: []
    signal triggered()

    width: 200
    spacing: 0

    Repeater {
        model: menu.items
        delegate: Loader {
            required property var modelData
            required property int index
            width: menu.width
            sourceComponent: modelData.Header === "-" ? separator : entry

            Component {
                id: separator
                Rectangle {
                    objectName: "MenuSeparator"
                    height: 9
                    color: "transparent"
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        height: 1
                        color: Theme.color("Brush/ToolBar.Separator")
                    }
                }
            }
            Component {
                id: entry
                MenuItem {
                    objectName: "MenuEntry" + index
                    text: modelData.Header
                    onTriggered: {
                        const command = modelData.Command
                        if (command)
                            command.execute(modelData.CommandParameter)
                        menu.triggered()
                    }
                }
            }
        }
    }
}
