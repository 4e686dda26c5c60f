import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes

// The Network Information pop-up: what a remote device reports of its link, users and queue, and
// the received bit rate and round trip where the device measures them.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "NetworkInformatioPopup"
    borderName: "NetworkInformationPopupBorder"
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool statistics: vm !== null && vm.SupportsNetworkStatistics

    GridLayout {
        columns: 3
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 0; text: "Ethernet Link Speed"; Layout.preferredWidth: 140 }
        ValueText {
            objectName: "EthernetLinkSpeedText"; Layout.row: 0; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.RemoteEthernetLinkSpeed : ""
        }
        UnitText { Layout.row: 0; Layout.column: 2; text: "Mbps"; horizontalAlignment: Text.AlignRight }

        PopupLabel { row: 1; text: "Wifi Link Quality" }
        ValueText {
            objectName: "WifiLinkQualityText"; Layout.row: 1; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.RemoteWifiRssi : ""
        }
        UnitText { Layout.row: 1; Layout.column: 2; text: "%" }

        PopupLabel { row: 2; text: "Connected Users" }
        ValueText {
            objectName: "ConnectedUsersText"; Layout.row: 2; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.RemoteUsersCount : ""
        }

        PopupLabel { row: 3; text: "Queue Position" }
        ValueText {
            objectName: "QueuePositionText"; Layout.row: 3; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.RemoteUserQueuePosition : ""
        }

        PopupLabel { row: 4; text: "Bandwidth"; visible: popup.statistics }
        ValueText {
            objectName: "BandwidthText"; Layout.row: 4; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.NetworkBitrateFormatted : ""
            visible: popup.statistics
        }
        UnitText {
            objectName: "BandwidthUnit"; Layout.row: 4; Layout.column: 2
            text: popup.vm ? popup.vm.NetworkBitrateUnit : ""; horizontalAlignment: Text.AlignRight
            visible: popup.statistics
        }

        PopupLabel { row: 5; text: "Round-Trip"; visible: popup.statistics }
        ValueText {
            objectName: "RoundTripText"; Layout.row: 5; Layout.column: 1; columnWidth: 100
            text: popup.vm ? popup.vm.NetworkRttFormatted : ""
            visible: popup.statistics
        }
        UnitText { Layout.row: 5; Layout.column: 2; text: "ms"; visible: popup.statistics }
    }
}
