import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Controls

// Side-bar section "Control": demodulator, filter preset and tuning step.
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool stepOn: vm !== null && vm.TuningStepAvailableAndEnabled

    objectName: "ControlExpander"
    title: "Control"
    source: vm
    member: "ControlExpanderOpen"

    ListSettingRow {
        objectName: "Mode"
        label: "Mode"; labelClass: "Dialog_TextBlock"
        wide: false
        source: section.vm; member: "DemodulatorIndex"
        items: section.vm ? section.vm.AvailableDemodulators : []
        enabled: section.started
    }
    SettingRow {
        label: "Filter Preset"; labelClass: "Dialog_TextBlock"
        // The selection is the preset's name.
        TextChoiceList {
            objectName: "FilterPresetList"
            source: section.vm; member: "FilterSizeItem"
            model: section.vm ? section.vm.AvailableFilterSizes : []
            enabled: section.started
        }
    }
    SwitchSettingRow {
        objectName: "TuningStep"
        label: "Tuning Step"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "TuningStepEnabled"
        enabled: section.started
    }
    ListSettingRow {
        objectName: "TuningStepSize"
        label: "Tuning Step Size"; labelClass: "Dialog_TextBlock"
        wide: false
        source: section.vm; member: "StepSizeIndex"
        items: section.vm ? section.vm.AvailableStepSizes : []
        enabled: section.stepOn
    }
    SwitchSettingRow {
        objectName: "StepSnap"
        label: "Step Snap"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "TuningStepSnapEnabled"
        enabled: section.stepOn
    }
}
