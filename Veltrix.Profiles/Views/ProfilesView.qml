import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Controls
import Veltrix.Profiles

// The Profiles pane: a tool bar (add a profile captured from a source, delete the selected one)
// over the stored profiles, and beside them the selected profile's name, editable in place, above
// its summary. A double click on a profile applies it.
Item {
    id: view
    property ProfilesViewModel viewModel: null
    readonly property ProfilesViewModel vm: viewModel

    function store(source) {
        if (vm === null)
            return
        vm.AddProfileFromSource(source)
        grid.positionViewAtIndex(vm.SelectedProfileIndex, ListView.Contain)
        nameTextBox.forceActiveFocus()
    }
    function beginRename() {
        if (vm === null)
            return
        vm.BeginNameEdit()
        if (vm.NameEditEnabled)
            nameTextBox.forceActiveFocus()
    }
    function endRename() {
        if (vm === null || !vm.NameEditEnabled)
            return
        vm.EndNameEdit(nameTextBox.text)
        if (vm.SelectedProfileIndex >= 0)
            grid.positionViewAtIndex(vm.SelectedProfileIndex, ListView.Contain)
    }

    Rectangle {
        anchors.fill: parent
        color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

        Rectangle {
            id: toolBar
            objectName: "ProfilesToolBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: tools.implicitHeight + 2 * Theme.toolBarInset
            color: (Theme.ref("Brush/ToolBar.Background") ?? "transparent")

            Row {
                id: tools
                x: Theme.toolBarInset
                y: Theme.toolBarInset
                spacing: Theme.toolBarButtonSpacing

                ToolBarButton {
                    id: storeButton
                    objectName: "StoreProfileButton"
                    iconKey: "fa-light fa-user-plus"
                    iconSize: 18
                    toolTipText: "Add Profile"
                    enabled: view.vm !== null && view.vm.Started
                    onClicked: {
                        if (view.vm === null)
                            return
                        if (view.vm.IsSecondaryPresent())
                            addMenu.popup(storeButton, 0, storeButton.height)
                        else
                            view.store("Primary SP")
                    }

                    Menu {
                        id: addMenu
                        objectName: "AddProfileContextMenu"
                        MenuItem {
                            objectName: "AddProfilePrimarySP"
                            text: "Use Primary SP"
                            onTriggered: view.store("Primary SP")
                        }
                        MenuItem {
                            objectName: "AddProfileSecondarySP"
                            text: "Use Secondary SP"
                            onTriggered: view.store("Secondary SP")
                        }
                    }
                }
                ToolBarSeparator {}
                ToolBarButton {
                    objectName: "DeleteProfileButton"
                    iconKey: "fa-light fa-user-minus"
                    iconSize: 18
                    toolTipText: "Delete Profile"
                    enabled: view.vm !== null && view.vm.ProfileSelected
                    onClicked: if (view.vm !== null) view.vm.DeleteProfile()
                }
            }
        }

        Rectangle {
            objectName: "ProfilesArea"
            anchors.fill: parent
            anchors.topMargin: toolBar.height + 10
            anchors.margins: 10
            radius: 6
            color: "#FF333333"

            Item {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.topMargin: 10
                anchors.rightMargin: 10
                anchors.bottomMargin: 20

                ListView {
                    id: grid
                    objectName: "ProfilesDataGrid"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: parent.width / 2
                    clip: true
                    model: view.vm !== null ? view.vm.Profiles : []
                    currentIndex: view.vm !== null ? view.vm.SelectedProfileIndex : -1
                    boundsBehavior: Flickable.StopAtBounds
                    headerPositioning: ListView.OverlayHeader
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                    Rectangle {
                        anchors.fill: parent
                        z: -1
                        color: "black"
                    }

                    header: Rectangle {
                        objectName: "ProfilesGridHeader"
                        z: 2
                        width: grid.width
                        height: 24
                        color: "black"
                        border.color: "#FF555555"
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 5
                            width: parent.width - 10
                            elide: Text.ElideRight
                            text: "Device Profile Name"
                            color: "white"
                            font.pixelSize: 12
                        }
                    }

                    delegate: Rectangle {
                        id: row
                        objectName: "ProfileRow" + index
                        required property int index
                        required property string modelData
                        width: grid.width
                        height: 24
                        color: index === grid.currentIndex ? (Theme.ref("Brush/Accent") ?? "transparent") : "black"
                        border.color: "#FF555555"

                        Text {
                            objectName: "ProfileRowText" + row.index
                            // A name a user typed or a file held, shown as written: never read as markup.
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.leftMargin: 5
                            anchors.rightMargin: 5
                            elide: Text.ElideRight
                            text: row.modelData
                            color: Theme.textColor
                            font.pixelSize: 12
                        }
                        TapHandler {
                            onTapped: if (view.vm !== null) view.vm.SelectedProfileIndex = row.index
                            onDoubleTapped: {
                                if (view.vm === null)
                                    return
                                view.vm.SelectedProfileIndex = row.index
                                view.vm.ApplyProfile()
                            }
                        }
                    }
                }

                Flickable {
                    anchors.left: grid.right
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 10
                    anchors.rightMargin: 5
                    clip: true
                    contentWidth: Math.max(width, details.implicitWidth)
                    contentHeight: details.implicitHeight
                    ScrollBar.vertical: ScrollBar {}
                    ScrollBar.horizontal: ScrollBar {}

                    Column {
                        id: details
                        width: parent.width
                        spacing: 4

                        Item {
                            width: details.width
                            height: Math.max(nameTextBox.implicitHeight, editButton.implicitHeight)

                            Text {
                                id: nameText
                                objectName: "NameText"
                                // A name a user typed or a file held, shown as written: never read as markup.
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 5
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width * 3 / 4 - 5
                                elide: Text.ElideRight
                                visible: view.vm === null || !view.vm.NameEditEnabled
                                text: view.vm !== null ? view.vm.NameField : ""
                                color: Theme.textColor
                                font.pixelSize: 12
                                TapHandler {
                                    onDoubleTapped: view.beginRename()
                                }
                            }
                            TextField {
                                id: nameTextBox
                                objectName: "NameTextBox"
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width * 3 / 4
                                visible: view.vm !== null && view.vm.NameEditEnabled
                                placeholderText: "Unnamed Profile"
                                font.pixelSize: 12
                                text: view.vm !== null ? view.vm.NameField : ""
                                onTextEdited: if (view.vm !== null) view.vm.NameField = text
                                Keys.onReturnPressed: view.endRename()
                                Keys.onEnterPressed: view.endRename()
                                Keys.onTabPressed: view.endRename()
                                onActiveFocusChanged: if (!activeFocus) view.endRename()
                            }
                            ToolBarButton {
                                id: editButton
                                objectName: "NameEditButton"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                iconKey: "fa-light fa-pen"
                                iconSize: 16
                                toolTipText: "Edit Profile Name"
                                enabled: view.vm !== null && view.vm.ProfileSelected
                                onClicked: view.beginRename()
                            }
                        }

                        Text {
                            objectName: "ProfileSummaryText"
                            // The stored names it lists are shown as written: never read as markup.
                            textFormat: Text.PlainText
                            width: details.width
                            // Wrapped at the pane's edge: a long device id or label stays readable
                            // in a narrow side pane instead of being cut off.
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            text: view.vm !== null ? view.vm.ProfileSummary : ""
                            color: Theme.textColor
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }
}
