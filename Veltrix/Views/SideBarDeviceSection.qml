import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// Side-bar section "Device": antenna, system gain and RF gain of a main or second-tuner pane,
// shown while the preference to show device controls in the side bar is on.
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel

    objectName: "DeviceExpander"
    title: "Device"
    source: vm
    member: "DeviceExpanderOpen"
    contentSpacing: 0
    visible: vm !== null && vm.IsMainReceiver && vm.ShowSidebarDeviceControls

    SettingRow {
        objectName: "SideBarAntennaRow"
        label: "Antenna"
        visible: section.vm !== null && section.vm.HasMultipleAntennas
        TextChoiceList {
            objectName: "SideBarAntennaList"
            Layout.fillWidth: true
            Layout.bottomMargin: 5
            source: section.vm; member: "SelectedAntenna"
            model: section.vm ? section.vm.AvailableAntennas : []
            enabled: section.vm !== null && section.vm.CanSetAntennaInput
        }
    }
    SettingRow {
        label: "System Gain"
        Label {
            objectName: "SideBarSystemGainText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignRight
            padding: 10
            text: section.vm ? section.vm.GainText : ""
            color: Theme.textColor
        }
        Label { text: "dB"; font.weight: 600; Layout.preferredWidth: 20; color: Theme.textColor }
    }
    SettingRow {
        label: "RF Gain"
        // Reversed: the highest LNA state lies at the left end.
        BoundSlider {
            objectName: "SideBarRfGainSlider"
            Layout.fillWidth: true
            source: section.vm; member: "LnaState"
            from: section.vm ? section.vm.LnaStateMax : 0
            to: section.vm ? section.vm.LnaStateMin : 0
            enabled: section.vm !== null && section.vm.HaveExclusiveControl
        }
    }
}
