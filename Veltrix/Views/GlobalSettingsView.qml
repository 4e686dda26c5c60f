import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veltrix.Controls
import Veltrix.Styles as Styles

// Preferences: every change reaches the settings at once; "OK" only closes.
DialogFrame {
    id: dialog
    objectName: "GlobalSettingsView"
    title: "Preferences"
    frameHeight: 600

    buttons: DialogControlButton {
        objectName: "OkButton"
        text: "OK"
        onClicked: { dialog.dialogResult = true; dialog.close() }
    }

    FolderDialog {
        id: folderPicker
        objectName: "RecordingFolderDialog"
        title: "Select Recording Folder"
        currentFolder: dialog.viewModel && dialog.viewModel.RecordingsFolder !== ""
                       ? "file://" + dialog.viewModel.RecordingsFolder : ""
        onAccepted: dialog.viewModel.FolderPicked(selectedFolder)
    }
    Styles.PickerLook { picker: folderPicker }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        DialogHeader { objectName: "PreferencesHeader"; text: "Preferences" }
        GridLayout {
            columns: 2
            columnSpacing: 20
            Label { text: "Device Discovery" }
            CheckBox {
                objectName: "DeviceDiscovery"
                checked: dialog.viewModel ? dialog.viewModel.DeviceDiscoveryEnabled : false
                onToggled: dialog.viewModel.DeviceDiscoveryEnabled = checked
            }
            Label { text: "Sidebar Device Controls" }
            CheckBox {
                objectName: "SidebarDeviceControls"
                checked: dialog.viewModel ? dialog.viewModel.ShowSidebarDeviceControls : false
                onToggled: dialog.viewModel.ShowSidebarDeviceControls = checked
            }
            Label { text: "IARU Region" }
            ComboBox {
                objectName: "IARURegion"
                Layout.preferredWidth: 330
                model: dialog.viewModel ? dialog.viewModel.AvailableIARURegions : []
                currentIndex: dialog.viewModel ? dialog.viewModel.IARURegionIndex : 0
                onActivated: (index) => dialog.viewModel.IARURegionIndex = index
            }
            Label { text: "RDS Standard" }
            ComboBox {
                objectName: "RdsStandard"
                Layout.preferredWidth: 330
                model: ["RDS (Non US)", "RBDS (US)"]
                currentIndex: dialog.viewModel ? dialog.viewModel.RdsStandardIndex : 0
                onActivated: (index) => dialog.viewModel.RdsStandardIndex = index
            }
        }
        DialogHeader { text: "Folders"; Layout.topMargin: 12 }
        RowLayout {
            spacing: 20
            Label { text: "Recordings Folder" }
            Label {
                objectName: "RecordingsFolder"
                text: dialog.viewModel ? dialog.viewModel.RecordingsFolder : ""
                elide: Text.ElideRight
                Layout.fillWidth: true
                ToolTip.visible: folderHover.hovered && text !== ""
                ToolTip.text: text
                HoverHandler { id: folderHover }
            }
            Button {
                objectName: "RecordingFolderPicker"
                // A drawn icon: no font here has the folder emoji, which showed as a missing-glyph box.
                contentItem: Icon {
                    objectName: "RecordingFolderPickerIcon"
                    key: "fa-light fa-folder-open"
                    size: 18
                }
                ToolTip.visible: hovered
                ToolTip.text: "Select Output Folder"
                onClicked: folderPicker.open()
            }
        }
        DialogHeader { text: "Miscellaneous"; Layout.topMargin: 12 }
        RowLayout {
            spacing: 20
            Label { text: "Layout" }
            ColumnLayout {
                Button {
                    objectName: "ResetLayoutButton"
                    text: "Reset"
                    onClicked: dialog.viewModel.ResetLayout()
                }
                Label { text: "Note: Layout reset will close Veltrix"; font.pixelSize: 12 }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
