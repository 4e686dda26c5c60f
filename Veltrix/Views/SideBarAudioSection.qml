import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Controls

// Side-bar section "Audio": output device and routing, audio processing and the per-demodulator
// audio filters (all rows shown whatever the demodulator).
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started

    objectName: "AudioExpander"
    title: "Audio"
    source: vm
    member: "AudioExpanderOpen"

    ListSettingRow {
        objectName: "AudioDevice"
        label: "Audio Device"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AudioDeviceIndex"
        items: section.vm ? section.vm.AudioDevices : []
        control.ToolTip.visible: control.hovered && control.ToolTip.text.length > 0
        control.ToolTip.text: section.vm ? section.vm.AudioDeviceToolTip : ""
    }
    ListSettingRow {
        objectName: "AudioRouting"
        label: "Audio Routing"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AudioRoutingModeIndex"
        items: section.vm ? section.vm.AudioRoutingModes : []
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "NoiseReduction"
        label: "Noise Reduction"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "NoiseReductionEnable"
        enabled: section.vm !== null && section.vm.NoiseReductionAvailable && section.started
    }
    SwitchSettingRow {
        objectName: "AudioFilter"
        label: "Audio Filter"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AudioFilterEnabled"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "AudioLimiter"
        label: "Audio Limiter"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AudioLimitersEnabled"
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "AmLowCut"
        label: "AM Low Cut"; labelClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "AmLowCutFrequency"; from: 10; to: 1000
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "SsbLowCut"
        label: "SSB Low Cut"; labelClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "SsbLowCutFrequency"; from: 10; to: 1000
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "NfmLowCut"
        label: "NFM Low Cut"; labelClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "NfmLowCutFrequency"; from: 10; to: 1000
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "CwShiftOffset"
        label: "CW Shift Offset"; labelClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "CwShiftFrequencyOffset"; from: 300; to: 1500
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "RdsDecoder"
        label: "RDS Decoder"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "RdsDecoderEnable"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "WfmStereo"
        label: "WFM Stereo"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "WfmStereoEnable"
        enabled: section.started
    }
    ListSettingRow {
        objectName: "WfmDeemphasis"
        label: "WFM Deemph."; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "WfmDeemphasisIndex"
        items: section.vm ? section.vm.WfmDeemphasisModes : []
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "WfmLowCut"
        label: "WFM Low Cut"; valueClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "WfmLowCutFrequency"; from: 30; to: 1000
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "WfmHighCut"
        label: "WFM High Cut"; labelClass: "Dialog_TextBlock"; valueClass: "Dialog_TextBlock"; valueWidth: 70
        source: section.vm; member: "WfmHighCutFrequency"; from: 10000; to: 15000
        enabled: section.started
    }
}
