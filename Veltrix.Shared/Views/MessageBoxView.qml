import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Themes

// The in-window message panel. The link shows only a web address; any other marked word stays
// plain text.
Item {
    id: view
    property var viewModel: null

    Rectangle {
        anchors.centerIn: parent
        width: content.implicitWidth
        height: content.implicitHeight
        radius: 6
        objectName: "MessageBoxPanel"
        color: Theme.ref("Brush/WorkingArea.Panel.Background") ?? "black"

        ColumnLayout {
            id: content
            spacing: 0
            DialogHeaderText {
                objectName: "MessageBoxTitle"
                level: 2
                Layout.margins: 10
                text: view.viewModel ? view.viewModel.MessageBoxTitle : ""
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                Layout.minimumWidth: 300
                spacing: 0
                Label {
                    objectName: "MessageBoxTextBeforeUrl"
                    text: view.viewModel ? view.viewModel.TextBeforeUrl + " " : ""
                    textFormat: Text.PlainText
                }
                Label {
                    objectName: "MessageBoxLink"
                    readonly property bool isLink: view.viewModel && view.viewModel.Url.toString() !== ""
                    text: view.viewModel ? view.viewModel.UrlText : ""
                    textFormat: Text.PlainText
                    color: isLink ? (Theme.ref("SystemAccentColorLight2") ?? palette.windowText) : palette.windowText
                    font.underline: isLink
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.isLink
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: view.viewModel.OpenLink()
                    }
                }
                Label {
                    objectName: "MessageBoxTextAfterUrl"
                    text: view.viewModel ? " " + view.viewModel.TextAfterUrl : ""
                    textFormat: Text.PlainText
                }
            }
            DialogControlButton {
                objectName: "MessageBoxOk"
                Layout.alignment: Qt.AlignHCenter | Qt.AlignBottom
                Layout.fillHeight: false
                Layout.margins: 10
                text: view.viewModel ? view.viewModel.MessageBoxOkText : ""
                onClicked: view.viewModel.MessageBoxOkCommand()
            }
        }
    }
}
