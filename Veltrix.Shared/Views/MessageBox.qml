import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Themes
import Veltrix.Styles as Styles

// The free-standing message window: title line, icon, text with at most one link, buttons.
// Nothing wraps; the window takes the size of its content and cannot be resized.
DialogWindow {
    id: box
    objectName: "MessageBox"
    property var viewModel: null
    // Read by the dialog service when the window has closed.
    readonly property int dialogResult: viewModel ? viewModel.Result : 0

    // The window manager's title bar (and the task list) name the box as its title line does.
    title: viewModel ? viewModel.Title : ""
    palette.window: color
    palette.windowText: Theme.textColor
    palette.button: Theme.ref("Color/Button.Background") ?? "black"
    palette.buttonText: Theme.textColor
    width: content.implicitWidth
    contentHeight: content.implicitHeight
    // Its title line is the first line of the content; no caption buttons: its own buttons answer.
    extendsIntoTitleBar: true

    // The icon font comes with the themes; these glyphs stand in for its keys meanwhile.
    function glyph(key) {
        if (key === "fa-solid fa-info") return "\u2139"
        if (key === "fa-solid fa-triangle-exclamation") return "\u26A0"
        if (key === "fa-solid fa-xmark") return "\u2715"
        return ""
    }

    ColumnLayout {
        id: content
        spacing: 0

        ColumnLayout {
            Layout.margins: 20
            spacing: 0
            DialogHeaderText {
                objectName: "Title"
                level: 2
                text: box.viewModel ? box.viewModel.Title : ""
                color: Theme.textColor
                Layout.bottomMargin: 25
            }
            RowLayout {
                spacing: 0
                Label {
                    objectName: "MessageIcon"
                    readonly property string key: box.viewModel ? box.viewModel.IconKey : ""
                    text: box.glyph(key)
                    color: box.viewModel && box.viewModel.IconColour !== "" ? box.viewModel.IconColour : "transparent"
                    font.pixelSize: 36
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 40
                }
                Label {
                    objectName: "Text"
                    visible: box.viewModel ? !box.viewModel.HasLink : false
                    text: box.viewModel ? box.viewModel.Text : ""
                    textFormat: Text.PlainText
                    color: Theme.textColor
                    font.pixelSize: 14
                    wrapMode: Text.NoWrap
                    Layout.alignment: Qt.AlignCenter
                }
                RowLayout {
                    visible: box.viewModel ? box.viewModel.HasLink : false
                    spacing: 0
                    Layout.alignment: Qt.AlignCenter
                    Label {
                        objectName: "TextBeforeURL"
                        text: (box.viewModel ? box.viewModel.TextBeforeURL : "") + " "
                        textFormat: Text.PlainText
                        color: Theme.textColor
                        font.pixelSize: 14
                        Layout.alignment: Qt.AlignBottom
                    }
                    Button {
                        objectName: "URL"
                        flat: true
                        padding: 0
                        text: box.viewModel ? box.viewModel.UrlText : ""
                        font.pixelSize: 14
                        font.underline: true
                        palette.buttonText: Theme.ref("SystemAccentColorLight2") ?? Theme.textColor
                        Layout.alignment: Qt.AlignBottom
                        onClicked: box.viewModel.OpenLink()
                    }
                    Label {
                        objectName: "TextAfterURL"
                        text: " " + (box.viewModel ? box.viewModel.TextAfterURL : "")
                        textFormat: Text.PlainText
                        color: Theme.textColor
                        font.pixelSize: 14
                        Layout.alignment: Qt.AlignBottom
                    }
                }
            }
        }

        DialogButtonsPanel {
            objectName: "ButtonsPanel"
            Repeater {
                model: box.viewModel ? box.viewModel.Buttons : []
                delegate: DialogControlButton {
                    required property var modelData
                    objectName: "MessageBoxButton_" + modelData.caption
                    text: modelData.caption
                    font.pixelSize: 14
                    onClicked: {
                        box.viewModel.ButtonClicked(modelData.result)
                        box.close()
                    }
                }
            }
        }
    }
}
