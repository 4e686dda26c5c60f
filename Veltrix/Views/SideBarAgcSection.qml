import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Controls

// Side-bar section "AGC/Squelch": receiver AGC, squelch and the wideband noise blanker (the
// blanker acts on the whole device, so only a main or second-tuner pane offers it).
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started
    readonly property bool main: vm !== null && vm.IsMainReceiver
    readonly property bool agcOn: vm !== null && vm.AgcAvailableAndEnabled
    readonly property bool blanker: vm !== null && vm.SupportsWidebandNoiseBlanker && started

    objectName: "AgcExpander"
    title: "AGC/Squelch"
    source: vm
    member: "AgcExpanderOpen"

    SwitchSettingRow {
        objectName: "Agc"
        label: "AGC"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AgcEnabled"
        enabled: section.vm !== null && section.vm.AgcAvailable
    }
    ListSettingRow {
        objectName: "AgcProfile"
        label: "AGC Profile"; labelClass: "Dialog_TextBlock"
        wide: false
        source: section.vm; member: "AudioAgcProfileIndex"
        items: section.vm ? section.vm.AvailableAudioAgcProfiles : []
        enabled: section.agcOn
    }
    SliderSettingRow {
        objectName: "AgcThreshold"
        label: "AGC Threshold"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "AgcThreshold"
        from: section.vm ? section.vm.AgcThresholdMin : 20
        to: section.vm ? section.vm.AgcThresholdMax : 120
        ticks: true
        enabled: section.agcOn
    }
    SwitchSettingRow {
        objectName: "Squelch"
        label: "Squelch"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "SquelchEnabled"
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "SquelchThreshold"
        label: "Sql. Threshold"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "SquelchThreshold"
        from: -150
        to: 0
        ticks: true
        enabled: section.vm !== null && section.vm.SquelchEnabledAndStarted
    }
    SwitchSettingRow {
        objectName: "NoiseBlanker"
        label: "W. Noise Blanker"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "WidebandNoiseBlankerEnable"
        visible: section.main
        control.enabled: section.blanker
    }
    SliderSettingRow {
        objectName: "NoiseBlankerThreshold"
        label: "NB. Threshold"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "WidebandNoiseBlankerThreshold"
        from: 0
        to: 200
        ticks: true
        visible: section.main
        slider.enabled: section.blanker && section.vm.WidebandNoiseBlankerEnable
    }
}
