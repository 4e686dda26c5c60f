import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes
import Veltrix.Styles as Styles
import Veltrix.Controls

// The common frame of the program's dialogs: a dialog window (style class "Dialog": fixed size,
// a dialog of its owner, as high as its content), 550 wide, content (style class
// "Dialog_ContentPanel_WithHeader": the theme's distance from the window edge) over the bar of
// control buttons ("Dialog_ControlButtonsPanel").
DialogWindow {
    id: frame
    property var viewModel: null
    property bool dialogResult: false
    default property alias content: contentArea.data
    property alias buttons: buttonsPanel.buttons
    // The dialog's height as its view designs it, which its content area fills; 0: the height
    // the view's content asks for (the implicit height of its first item).
    property int frameHeight: 0

    width: 550
    contentHeight: layout.implicitHeight
    // The dialogs reach into the title bar and draw their own caption buttons there.
    extendsIntoTitleBar: true
    captionButtons: true
    palette.window: color
    palette.windowText: Theme.textColor
    palette.base: Theme.ref("TextControlBackground") ?? "black"
    palette.text: Theme.textColor
    palette.button: Theme.ref("Color/Button.Background") ?? "black"
    palette.buttonText: Theme.textColor

    // What Escape does: the dialog's Cancel. A dialog whose closing asks first (unsaved changes)
    // puts its own answer here; the others just close, as their OK or Close button does.
    property var cancel: function () { frame.close() }

    readonly property var contentMargin: Theme.ref("Thickness/Dialog.ContentPanel.Padding.WithHeader")
                                         ?? { left: 22, top: 15, right: 22, bottom: 15 }

    // Escape reaches here from any control that does not take it itself (an open drop-down list
    // closes first), and from the dialog when nothing holds the focus.
    FocusScope {
        objectName: "DialogKeys"
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: event => {
            event.accepted = true
            frame.cancel()
        }

        ColumnLayout {
            id: layout
            anchors.fill: parent
            spacing: 0
            Item {
                id: contentArea
                objectName: "itemsPanel"
                readonly property string styleClass: "Dialog_ContentPanel_WithHeader"
                implicitHeight: frame.frameHeight > 0
                                ? frame.frameHeight - frame.contentMargin.top - frame.contentMargin.bottom
                                  - buttonsPanel.implicitHeight
                                : children.length > 0 ? children[0].implicitHeight : 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: frame.contentMargin.left
                Layout.topMargin: frame.contentMargin.top
                Layout.rightMargin: frame.contentMargin.right
                Layout.bottomMargin: frame.contentMargin.bottom
            }
            DialogButtonsPanel {
                id: buttonsPanel
                objectName: "ControlButtonsPanel"
            }
        }
    }
}
