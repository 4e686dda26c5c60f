import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Themes

// The in-window login panel of a remote device. It takes typing at once: the user name box holds
// the focus from the start.
FocusScope {
    id: view
    property var viewModel: null
    // The host shows each new box in the same view: each starts in the user name box again.
    onViewModelChanged: username.focus = true

    Rectangle {
        anchors.centerIn: parent
        width: 300
        height: Math.max(250, content.implicitHeight)
        radius: 6
        objectName: "LoginBoxPanel"
        color: Theme.ref("Brush/WorkingArea.Panel.Background") ?? "black"

        ColumnLayout {
            id: content
            anchors.fill: parent
            spacing: 0
            DialogHeaderText {
                objectName: "LoginTitle"
                level: 2
                Layout.margins: 10
                text: "Login"
            }
            Label {
                objectName: "LoginFailure"
                Layout.margins: 10
                visible: view.viewModel ? view.viewModel.AuthenticationFailure : false
                text: "Username or password incorrect."
                color: "#ff0000"
            }
            TextField {
                id: username
                objectName: "LoginUsername"
                focus: true
                Layout.margins: 10
                Layout.fillWidth: true
                placeholderText: "Username"
                text: view.viewModel ? view.viewModel.LoginUsername : ""
                onTextEdited: view.viewModel.LoginUsername = text
                onAccepted: view.viewModel.LoginBoxOkCommand()
            }
            TextField {
                objectName: "LoginPassword"
                Layout.margins: 10
                Layout.fillWidth: true
                placeholderText: "Password"
                echoMode: TextInput.Password
                passwordCharacter: "*"
                // The reveal action inside the field shows the password while it is checked; the
                // focus stays in the field, so typing goes on after a click.
                styleClasses: ["WithInPlaceAction"]
                revealPassword: reveal.checked
                text: view.viewModel ? view.viewModel.LoginPassword : ""
                onTextEdited: view.viewModel.LoginPassword = text
                onAccepted: view.viewModel.LoginBoxOkCommand()
                TextFieldActions {
                    TextFieldAction {
                        id: reveal
                        objectName: "LoginRevealPassword"
                        checkable: true
                        iconKey: "fa-light fa-eye"
                        toolTipText: "Show password"
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter | Qt.AlignBottom
                DialogControlButton {
                    objectName: "LoginOk"
                    Layout.fillHeight: false
                    Layout.margins: 10
                    text: "Ok"
                    highlighted: true
                    onClicked: view.viewModel.LoginBoxOkCommand()
                }
                DialogControlButton {
                    objectName: "LoginCancel"
                    Layout.fillHeight: false
                    Layout.margins: 10
                    text: "Cancel"
                    onClicked: view.viewModel.LoginBoxCloseCommand()
                }
            }
        }
    }
}
