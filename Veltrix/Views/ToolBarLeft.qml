import QtQuick
import QtQuick.Controls
import Veltrix.Themes
import Veltrix.Controls

// The tool bar's left group: start/stop, device list, refresh, Add VRX and the settings toggles.
Row {
    id: group
    property var viewModel: null
    readonly property var vm: viewModel
    spacing: Theme.toolBarButtonSpacing
    leftPadding: 4
    topPadding: 4

    ToolBarButton {
        objectName: "StartStopButton"
        toolTipText: "Start/Stop"
        command: group.vm ? group.vm.StartButtonCommand : null
        enabled: group.vm ? group.vm.RefreshDevicesComplete : false
        visible: group.vm ? group.vm.ShowDeviceControls : false
        contentItem: Item {
            implicitWidth: Theme.toolBarIconSize
            implicitHeight: Theme.toolBarIconSize
            Icon {
                objectName: "PlayIcon"
                anchors.centerIn: parent
                key: "fa-solid fa-play"
                color: "#008000"
                visible: !(group.vm && group.vm.Started)
            }
            Icon {
                objectName: "StopIcon"
                anchors.centerIn: parent
                key: "fa-solid fa-stop"
                color: "#ff0000"
                visible: group.vm ? group.vm.Started : false
            }
        }
    }

    BoundComboBox {
        objectName: "DeviceList"
        width: 220
        // As high as the buttons rather than anchored to the row: the list may move into the
        // overflow pop-up of the tool bar.
        height: Theme.toolBarButtonSize
        source: group.vm
        member: "SelectedDeviceIndex"
        model: group.vm ? group.vm.AvailableDevices : []
        textRole: "DisplayName"
        enabled: group.vm ? group.vm.RefreshDevicesComplete && !group.vm.Started : false
        visible: group.vm ? group.vm.ShowDeviceControls && group.vm.SupportsDeviceSelection : false
    }

    ToolBarButton {
        objectName: "RefreshDeviceListButton"
        toolTipText: "Refresh Device List"
        iconKey: "fa-thin fa-redo"
        iconColor: "#d3d3d3"
        command: group.vm ? group.vm.RefreshDeviceListCommand : null
        enabled: group.vm ? !group.vm.Started : false
        visible: group.vm ? group.vm.ShowDeviceControls && group.vm.SupportsDeviceSelection : false
    }

    ToolBarSeparator {
        objectName: "DeviceSeparator"
        visible: group.vm ? group.vm.ShowDeviceControls : false
    }

    ToolBarButton {
        objectName: "AddVrxButton"
        toolTipText: "Add VRX"
        iconKey: "fa-thin fa-plus"
        iconColor: "#d3d3d3"
        command: group.vm ? group.vm.AddVrxCommand : null
        enabled: group.vm ? group.vm.SupportsMultipleVrxAndStarted : false
        visible: group.vm ? group.vm.IsMainReceiver : false
    }

    // The Device pop-up is declared inside this toggle.
    ToolBarToggleButton {
        id: deviceSettingsButton
        objectName: "DeviceSettingsButton"
        toolTipText: "Device Settings"
        iconKey: "fa-light fa-gears"
        enabled: group.vm ? group.vm.Started : false
        visible: group.vm ? group.vm.IsMainReceiver && !group.vm.ShowFileControls : false

        DevicePopup { toggle: deviceSettingsButton; viewModel: group.vm }
    }

    // The Network Information pop-up is declared inside this toggle.
    ToolBarToggleButton {
        id: networkInformationButton
        objectName: "NetworkInformationButton"
        toolTipText: "Network Information"
        iconKey: "fa-light fa-network-wired"
        visible: group.vm ? group.vm.IsMainReceiver : false
        enabled: group.vm ? group.vm.Started && group.vm.SupportsRemoteInformation : false

        NetworkInfoPopup { toggle: networkInformationButton; viewModel: group.vm }
    }

    // The Display pop-up is declared inside this toggle.
    ToolBarToggleButton {
        id: displaySettingsButton
        objectName: "DisplaySettingsButton"
        toolTipText: "Display Settings"
        iconKey: "fa-light fa-display"
        enabled: group.vm ? group.vm.Started : false

        DisplayPopup { toggle: displaySettingsButton; viewModel: group.vm }
    }
}
