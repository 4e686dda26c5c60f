import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Themes

// About Veltrix: name, version, notices, the licence and the acknowledgements.
DialogFrame {
    id: dialog
    objectName: "AboutDialogView"
    title: "About Veltrix"
    frameHeight: 600

    buttons: DialogControlButton {
        objectName: "OkButton"
        text: "OK"
        onClicked: { dialog.dialogResult = true; dialog.close() }
    }

    // The scrolled area reaches into the content margin by the header bars' overhang, so that
    // clipping keeps the bars whole; the column itself keeps to the content width.
    ScrollView {
        anchors.fill: parent
        anchors.leftMargin: -12
        anchors.rightMargin: -12
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            x: 12
            width: parent.width - 24
            spacing: 8
            RowLayout {
                spacing: 15
                // The logo comes with the themes; a drawn mark stands in meanwhile.
                Rectangle {
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 60
                    radius: 12
                    color: Theme.ref("Brush/Accent") ?? "transparent"
                    Label { anchors.centerIn: parent; text: "V"; font.pixelSize: 36; font.bold: true }
                }
                ColumnLayout {
                    spacing: 0
                    Label { text: "Veltrix"; font.pixelSize: 25; font.bold: true }
                    Item { objectName: "badgesPanel"; implicitHeight: 20 }
                    // Selectable, so that a bug report can quote the version exactly.
                    SelectableText {
                        objectName: "Version"
                        text: dialog.viewModel ? dialog.viewModel.Version : ""
                        opacity: 0.75
                    }
                }
            }
            DialogSeparator { kind: "Small" }
            Label { text: "Copyright \u00A9 2026 the Veltrix developers. All rights reserved."; font.pixelSize: 12 }
            Label { text: "Veltrix is provided as is, without warranty of any kind."; font.pixelSize: 12 }
            DialogSeparator { kind: "Large" }
            DialogHeader { objectName: "InformationHeader"; text: "Information" }
            DialogHeaderText { level: 2; text: "License" }
            AboutText { objectName: "License"; text: dialog.viewModel ? dialog.viewModel.License : " " }
            DialogSeparator { kind: "Large" }
            DialogHeader { text: "Acknowledgements" }
            DialogHeaderText { level: 2; text: "Fonts" }
            AboutText { objectName: "AttribFonts"; text: dialog.viewModel ? dialog.viewModel.AttribFonts : " " }
            DialogSeparator { kind: "Small" }
            DialogHeaderText { level: 2; text: "Third Party Libraries" }
            AboutText { objectName: "AttribSoftware"; text: dialog.viewModel ? dialog.viewModel.AttribSoftware : " " }
        }
    }
}
