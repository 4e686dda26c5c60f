import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Themes

// Remote Devices: the stored servers, edited whole and saved whole.
DialogFrame {
    id: dialog
    objectName: "ServerListEditorView"
    title: "Remote Devices"
    frameHeight: 640
    readonly property var vm: viewModel
    // Escape is "Close": with unsaved changes it asks first.
    cancel: function () { dialog.vm ? dialog.vm.CloseClick() : dialog.close() }

    buttons: [
        DialogControlButton {
            objectName: "SaveButton"
            text: "Save Changes"
            enabled: dialog.vm ? dialog.vm.Modified && dialog.vm.PortError === "" && dialog.vm.AddressError === "" : false
            // The style draws a disabled button as an enabled one; dimmed, it no longer looks usable.
            opacity: enabled ? 1 : 0.45
            onClicked: dialog.vm.SaveButton()
        },
        DialogControlButton {
            objectName: "CloseButton"
            text: "Close"
            onClicked: dialog.vm ? dialog.vm.CloseClick() : dialog.close()
        }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        DialogHeader { objectName: "RemoteDevicesHeader"; text: "Remote Devices" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                Layout.preferredWidth: 200
                ListBox {
                    objectName: "ServerListBox"
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 375
                    ListView {
                        id: list
                        objectName: "listBoxControl"
                        anchors.fill: parent
                        clip: true
                        // More rows than fit: the bar says so, and scrolls them.
                        ScrollBar.vertical: ScrollBar { objectName: "ListBoxScrollBar" }
                        model: dialog.vm ? dialog.vm.AvailableServers : []
                        currentIndex: dialog.vm ? dialog.vm.SelectedServerIndex : -1
                        // A new list (every edit of a name makes one) resets the view's current index
                        // to the first entry; the edited entry stays the selected one.
                        onModelChanged: currentIndex = Qt.binding(() => dialog.vm ? dialog.vm.SelectedServerIndex : -1)
                        delegate: ItemDelegate {
                            required property string modelData
                            required property int index
                            width: list.width
                            text: modelData
                            highlighted: dialog.vm ? index === dialog.vm.SelectedServerIndex : false
                            onClicked: dialog.vm.SelectedServerIndex = index
                        }
                    }
                }
                RowLayout {
                    Button {
                        objectName: "AddServerButton"
                        text: "+"
                        ToolTip.visible: hovered
                        ToolTip.text: "Add Server"
                        onClicked: {
                            dialog.vm.AddServer()
                            // After the list has shown the new entry.
                            Qt.callLater(function() { nameBox.forceActiveFocus() })
                        }
                    }
                    Button {
                        objectName: "DeleteServerButton"
                        text: "\u2212"
                        enabled: dialog.vm ? dialog.vm.ServerSelected : false
                        ToolTip.visible: hovered
                        ToolTip.text: "Delete Server"
                        onClicked: dialog.vm.DeleteServer()
                    }
                }
            }
            GridLayout {
                objectName: "FieldGrid"
                visible: dialog.vm ? dialog.vm.ServerSelected : false
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                columns: 1
                Label { text: "Name"; font.bold: true }
                TextField {
                    id: nameBox
                    objectName: "DisplayNameTextBox"
                    Layout.fillWidth: true
                    placeholderText: "Enter a server name"
                    text: dialog.vm ? dialog.vm.DisplayName : ""
                    onTextEdited: dialog.vm.DisplayName = text
                }
                Label { text: "IP Address / Hostname"; font.bold: true }
                TextField {
                    objectName: "IPHostnameTextBox"
                    Layout.fillWidth: true
                    placeholderText: "Enter either IP Address or Hostname"
                    text: dialog.vm ? dialog.vm.IPHostname : ""
                    onTextChanged: if (dialog.vm) dialog.vm.IPHostnameTextChanged(text)
                }
                FieldError {
                    objectName: "AddressErrorText"
                    text: dialog.vm ? dialog.vm.AddressError : ""
                }
                Label { text: "Port"; font.bold: true }
                TextField {
                    id: portBox
                    objectName: "PortTextBox"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: dialog.vm ? dialog.vm.Port : ""
                    onTextEdited: dialog.vm.PortTextChanged(text)
                    onActiveFocusChanged: if (!activeFocus && dialog.vm) dialog.vm.PortLostFocus(text)
                }
                FieldError {
                    objectName: "PortErrorText"
                    text: dialog.vm ? dialog.vm.PortError : ""
                }
                CheckBox {
                    objectName: "TolvanNCheckBox"
                    text: "TolvanN"
                    checked: dialog.vm ? dialog.vm.TolvanN : false
                    onToggled: dialog.vm.TolvanN = checked
                }
                Label { text: "User"; font.bold: true; enabled: dialog.vm ? dialog.vm.TolvanN : false }
                TextField {
                    objectName: "UserTextBox"
                    Layout.fillWidth: true
                    enabled: dialog.vm ? dialog.vm.TolvanN : false
                    // Only TolvanN units keep their login here; a Veltrix server asks for it.
                    placeholderText: enabled ? "" : "A Veltrix server asks for it at Start"
                    text: dialog.vm ? dialog.vm.UserName : ""
                    onTextEdited: dialog.vm.UserName = text
                }
                Label { text: "Password"; font.bold: true; enabled: dialog.vm ? dialog.vm.TolvanN : false }
                TextField {
                    objectName: "PasswordTextBox"
                    Layout.fillWidth: true
                    enabled: dialog.vm ? dialog.vm.TolvanN : false
                    echoMode: TextInput.Password
                    passwordCharacter: "*"
                    placeholderText: enabled ? "" : "A Veltrix server asks for it at Start"
                    text: dialog.vm ? dialog.vm.Password : ""
                    onTextEdited: dialog.vm.Password = text
                }
                RowLayout {
                    Button {
                        objectName: "TestServerButton"
                        text: "Test Connection"
                        enabled: dialog.vm ? dialog.vm.CanTestServer && !dialog.vm.TestingServer : false
                        opacity: enabled ? 1 : 0.45
                        onClicked: dialog.vm.TestServer()
                    }
                    BusyIndicator {
                        objectName: "TestingIndicator"
                        running: dialog.vm ? dialog.vm.TestingServer : false
                        visible: running
                        Layout.preferredHeight: 28
                        Layout.preferredWidth: 28
                    }
                    Label {
                        visible: dialog.vm ? dialog.vm.TestingServer : false
                        text: "Testing connection\u2026"
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }

    // What is wrong with the field above it; takes no room while the field is fine.
    component FieldError: Label {
        Layout.fillWidth: true
        visible: text !== ""
        color: Theme.ref("Brush/Icon.Error") ?? "red"
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
    }
}
