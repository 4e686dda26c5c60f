import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// The Device pop-up: the front end's hardware settings of the pane's device, with the AGC pop-up
// at its "AGC Settings" toggle. Rows of settings a device lacks collapse, so the pop-up shrinks.
// Every setting that changes the shared front end needs exclusive control of it: a client that
// only shares the device may neither restart it (diversity) nor move its frequency correction.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "DevicePopup"
    borderName: "DeviceSettingsPopupBorder"
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool exclusive: vm !== null && vm.HaveExclusiveControl
    readonly property bool hdr: vm !== null && vm.HdrModeActive
    readonly property bool toggleOn: toggle !== null && toggle.checked
    property alias agcPopup: agcPopup
    property alias agcToggle: agcToggle
    property alias ifGainSlider: ifGainSlider
    property alias rfGainSlider: rfGainSlider

    GridLayout {
        id: grid
        objectName: "DeviceSettingsGrid"
        columns: 2
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 1; text: "Sample Rate"; Layout.preferredWidth: 140 }
        BoundComboBox {
            objectName: "SampleRateList"
            Layout.row: 1; Layout.column: 1
            Layout.preferredWidth: 220; Layout.bottomMargin: 5
            source: popup.vm; member: "SampleRateIndex"
            model: popup.vm ? popup.vm.AvailableSampleRates : []
            enabled: popup.vm !== null && popup.vm.CanSetSampleRate
            visible: popup.toggleOn
        }

        PopupLabel { row: 2; text: "IF Mode"; visible: false }
        ComboBox {
            objectName: "IfModeList"
            Layout.row: 2; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            model: ["Zero-IF", "Low-IF"]
            enabled: popup.exclusive
            visible: false
        }

        PopupLabel { row: 3; text: "Decimation"; visible: popup.vm !== null && popup.vm.CanSetDecimation }
        ComboBox {
            objectName: "DecimationList"
            Layout.row: 3; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.CanSetDecimation
        }

        PopupLabel { row: 4; text: "Antenna"; visible: popup.vm !== null && popup.vm.HasMultipleAntennas }
        TextChoiceList {
            objectName: "AntennaList"
            Layout.row: 4; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            source: popup.vm; member: "SelectedAntenna"
            model: popup.vm ? popup.vm.AvailableAntennas : []
            enabled: popup.vm !== null && popup.vm.CanSetAntennaInput
            visible: popup.vm !== null && popup.vm.HasMultipleAntennas && popup.toggleOn
        }

        PopupLabel { row: 5; text: "IF AGC" }
        RowLayout {
            Layout.row: 5; Layout.column: 1
            Layout.fillWidth: true
            spacing: 0
            BoundSwitch {
                objectName: "IfAgcSwitch"
                Layout.fillWidth: true
                source: popup.vm; member: "DeviceAgcEnable"
                enabled: popup.exclusive && !popup.hdr
            }
            ToolBarToggleButton {
                id: agcToggle
                objectName: "AGCSettingsButton"
                Layout.preferredWidth: 50
                iconKey: "fa-light fa-gears"
                toolTipText: "AGC Settings"
                enabled: popup.vm !== null && popup.vm.DeviceAgcEnable && popup.exclusive && !popup.hdr

                // Open while its toggle is on and the Device pop-up is open: it closes with the
                // Device pop-up and comes back with it; a press outside closes it alone.
                AgcPopup {
                    id: agcPopup
                    viewModel: popup.vm
                    x: agcToggle.width
                    y: 0
                    visible: agcToggle.checked && popup.opened
                }
            }
        }

        PopupLabel { row: 6; text: "System Gain" }
        RowLayout {
            Layout.row: 6; Layout.column: 1
            Layout.fillWidth: true
            spacing: 0
            ValueText {
                objectName: "SystemGainText"
                Layout.fillWidth: true
                text: popup.vm ? popup.vm.GainText : ""
            }
            Label { text: "dB"; font.weight: 600; Layout.preferredWidth: 20; color: Theme.textColor }
        }

        PopupLabel { row: 7; text: "IF Gain" }
        RowLayout {
            Layout.row: 7; Layout.column: 1
            Layout.fillWidth: true
            spacing: 0
            // Reversed: to the right the reduction falls and the gain shown rises.
            BoundSlider {
                id: ifGainSlider
                objectName: "IFGainSlider"
                Layout.fillWidth: true
                source: popup.vm; member: "IfGr"
                from: popup.vm ? popup.vm.IfGainReductionMax : 59
                to: popup.vm ? popup.vm.IfGainReductionMin : 20
                enabled: popup.vm !== null && !popup.vm.DeviceAgcEnable && popup.exclusive && !popup.hdr
            }
            ValueText {
                objectName: "IfGainText"
                columnWidth: 50
                text: popup.vm ? popup.vm.IfGain : ""
                visible: !popup.hdr
            }
            Label {
                text: "dB"; font.weight: 600; Layout.preferredWidth: 20; color: Theme.textColor
                visible: !popup.hdr
            }
        }

        PopupLabel { row: 8; text: "RF Gain" }
        BoundSlider {
            id: rfGainSlider
            objectName: "RFGainSlider"
            Layout.row: 8; Layout.column: 1
            Layout.fillWidth: true
            source: popup.vm; member: "LnaState"
            from: popup.vm ? popup.vm.LnaStateMax : 0
            to: popup.vm ? popup.vm.LnaStateMin : 0
            enabled: popup.exclusive
        }

        PopupLabel { row: 9; text: "Bias-T"; visible: popup.vm !== null && popup.vm.HasBiasT }
        BoundSwitch {
            objectName: "BiasTSwitch"
            Layout.row: 9; Layout.column: 1
            source: popup.vm; member: "BiasTEnabled"
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.HasBiasT
        }

        PopupLabel { row: 10; text: "DAB Notch"; visible: popup.vm !== null && popup.vm.HasDabNotch }
        BoundSwitch {
            objectName: "DabNotchSwitch"
            Layout.row: 10; Layout.column: 1
            source: popup.vm; member: "DabNotchEnabled"
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.HasDabNotch
        }

        PopupLabel { row: 11; text: "RF Notch"; visible: popup.vm !== null && popup.vm.HasRfNotch }
        BoundSwitch {
            objectName: "RfNotchSwitch"
            Layout.row: 11; Layout.column: 1
            source: popup.vm; member: "RfNotchEnabled"
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.HasRfNotch
        }

        PopupLabel { row: 12; text: "Ref. Clock Out"; visible: popup.vm !== null && popup.vm.HasRefClkOutput }
        BoundSwitch {
            objectName: "RefClkSwitch"
            Layout.row: 12; Layout.column: 1
            source: popup.vm; member: "RefClkOutputEnabled"
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.HasRefClkOutput
        }

        PopupLabel { row: 13; text: "Diversity"; visible: popup.vm !== null && popup.vm.SupportsDiversity }
        BoundSwitch {
            objectName: "DiversitySwitch"
            Layout.row: 13; Layout.column: 1
            source: popup.vm; member: "DiversityEnabled"
            enabled: popup.exclusive
            visible: popup.vm !== null && popup.vm.SupportsDiversity
        }

        PopupLabel {
            row: 14; text: "PPM Correction"
            visible: popup.vm !== null && popup.vm.SupportsPpmCorrection
        }
        RowLayout {
            Layout.row: 14; Layout.column: 1
            Layout.fillWidth: true
            spacing: 0
            visible: popup.vm !== null && popup.vm.SupportsPpmCorrection
            PpmCorrectionBox {
                objectName: "PpmCorrectionBox"
                Layout.fillWidth: true
                viewModel: popup.vm
                enabled: popup.exclusive && popup.vm !== null && !popup.vm.PpmCalibrationPending
            }
            ToolBarButton {
                objectName: "AutoPpmCalibration"
                Layout.preferredWidth: 50
                Layout.alignment: Qt.AlignRight
                iconKey: "fa-light fa-wrench"
                toolTipText: "Calibrate"
                command: popup.vm ? popup.vm.TriggerPpmCalibrationCommand : null
                enabled: popup.exclusive && popup.vm !== null && popup.vm.DemodulatorIsSam
                         && !popup.vm.PpmCalibrationPending
            }
        }
    }
}
