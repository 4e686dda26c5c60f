import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix.Themes

// About Veltrix: name, version, notices, the licence and the acknowledgements.
DialogFrame {
    id: dialog
    objectName: "AboutDialogView"
    title: "About Veltrix"
    frameHeight: 600

    buttons: Button {
        objectName: "OkButton"
        text: "OK"
        onClicked: { dialog.dialogResult = true; dialog.close() }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ColumnLayout {
            width: parent.width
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
                    Label {
                        objectName: "Version"
                        text: dialog.viewModel ? dialog.viewModel.Version : ""
                        opacity: 0.75
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.ref("Brush/Separator.Background") ?? "transparent" }
            Label { text: "Copyright \u00A9 2026 the Veltrix developers. All rights reserved."; font.pixelSize: 12 }
            Label { text: "Veltrix is provided as is, without warranty of any kind."; font.pixelSize: 12 }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.ref("Brush/Separator.Background") ?? "transparent" }
            Label { text: "Information"; font.pixelSize: 18; font.bold: true }
            Label { text: "License"; font.pixelSize: 14; font.bold: true }
            AboutText { objectName: "License"; text: dialog.viewModel ? dialog.viewModel.License : " " }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.ref("Brush/Separator.Background") ?? "transparent" }
            Label { text: "Acknowledgements"; font.pixelSize: 18; font.bold: true }
            Label { text: "Fonts"; font.pixelSize: 14; font.bold: true }
            AboutText { objectName: "AttribFonts"; text: dialog.viewModel ? dialog.viewModel.AttribFonts : " " }
            Label { text: "Third Party Libraries"; font.pixelSize: 14; font.bold: true }
            AboutText { objectName: "AttribSoftware"; text: dialog.viewModel ? dialog.viewModel.AttribSoftware : " " }
        }
    }
}
