import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// The AGC pop-up: the five parameters of the front end's IF AGC, to the right of its toggle. Its
// owner decides when it is open.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "AGCPopup"
    borderName: "AGCSettingsPopupBorder"
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool agcOn: vm !== null && vm.DeviceAgcEnable
    property alias setPointSlider: setPointSlider
    property alias attackSlider: attackSlider
    property alias decaySlider: decaySlider
    property alias decayDelaySlider: decayDelaySlider
    property alias decayThresholdSlider: decayThresholdSlider

    y: 0

    GridLayout {
        columns: 2
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 0; text: "SetPoint"; Layout.preferredWidth: 140 }
        RowLayout {
            Layout.row: 0; Layout.column: 1; Layout.preferredWidth: 220
            spacing: 0
            BoundSlider {
                id: setPointSlider
                objectName: "SetPointSlider"
                Layout.fillWidth: true
                source: popup.vm; member: "SetPoint"
                from: popup.vm ? popup.vm.SetPointMin : 0
                to: popup.vm ? popup.vm.SetPointMax : 0
                enabled: popup.agcOn
            }
            ValueText { columnWidth: 50; text: popup.vm ? popup.vm.SetPoint : "" }
            Label { text: "dBFS"; Layout.preferredWidth: 40; color: Theme.textColor }
        }

        PopupLabel { row: 1; text: "Attack" }
        RowLayout {
            Layout.row: 1; Layout.column: 1; Layout.fillWidth: true
            spacing: 0
            BoundSlider {
                id: attackSlider
                objectName: "AGCAttackSlider"
                Layout.fillWidth: true
                source: popup.vm; member: "IfAgcAttack"
                from: popup.vm ? popup.vm.IfAgcAttackMin : 0
                to: popup.vm ? popup.vm.IfAgcAttackMax : 0
                enabled: popup.agcOn
            }
            ValueText { columnWidth: 50; text: popup.vm ? popup.vm.IfAgcAttack : "" }
            Label { text: "ms"; Layout.preferredWidth: 40; color: Theme.textColor }
        }

        PopupLabel { row: 2; text: "Decay" }
        RowLayout {
            Layout.row: 2; Layout.column: 1; Layout.fillWidth: true
            spacing: 0
            BoundSlider {
                id: decaySlider
                objectName: "AGCDecaySlider"
                Layout.fillWidth: true
                source: popup.vm; member: "IfAgcDecay"
                from: popup.vm ? popup.vm.IfAgcDecayMin : 0
                to: popup.vm ? popup.vm.IfAgcDecayMax : 0
                enabled: popup.agcOn
            }
            ValueText { columnWidth: 50; text: popup.vm ? popup.vm.IfAgcDecay : "" }
            Label { text: "ms"; Layout.preferredWidth: 40; color: Theme.textColor }
        }

        PopupLabel { row: 3; text: "Decay Delay" }
        RowLayout {
            Layout.row: 3; Layout.column: 1; Layout.fillWidth: true
            spacing: 0
            BoundSlider {
                id: decayDelaySlider
                objectName: "AGCDecayDelaySlider"
                Layout.fillWidth: true
                source: popup.vm; member: "IfAgcDecayDelay"
                from: popup.vm ? popup.vm.IfAgcDecayDelayMin : 0
                to: popup.vm ? popup.vm.IfAgcDecayDelayMax : 0
                enabled: popup.agcOn
            }
            ValueText { columnWidth: 50; text: popup.vm ? popup.vm.IfAgcDecayDelay : "" }
            Label { text: "ms"; Layout.preferredWidth: 40; color: Theme.textColor }
        }

        PopupLabel { row: 4; text: "Decay Threshold" }
        RowLayout {
            Layout.row: 4; Layout.column: 1; Layout.fillWidth: true
            spacing: 0
            BoundSlider {
                id: decayThresholdSlider
                objectName: "AGCDecayThresholdSlider"
                Layout.fillWidth: true
                source: popup.vm; member: "IfAgcDecayThreshold"
                from: popup.vm ? popup.vm.IfAgcDecayThresholdMin : 0
                to: popup.vm ? popup.vm.IfAgcDecayThresholdMax : 0
                enabled: popup.agcOn
            }
            ValueText { columnWidth: 50; text: popup.vm ? popup.vm.IfAgcDecayThreshold : "" }
            Label { text: "dB"; Layout.preferredWidth: 40; color: Theme.textColor }
        }
    }
}
