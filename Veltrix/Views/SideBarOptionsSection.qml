import QtQuick
import QtQuick.Controls
import Veltrix
import Veltrix.Controls

// Side-bar section "Options": power display, measurement mode and the displays' options.
Expander {
    id: section
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool started: vm !== null && vm.Started

    objectName: "OptionsExpander"
    title: "Options"
    source: vm
    member: "OptionsExpanderOpen"

    ListSettingRow {
        objectName: "PowerDisplay"
        label: "Power Display"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "MeasurementDisplayIndex"
        items: ["Both", "S-Meter only", "Measurements only", "None"]
        enabled: section.started
    }
    ListSettingRow {
        objectName: "MeasurementMode"
        label: "Measurement Mode"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "PowerMeasurementModeIndex"
        items: ["RMS", "Peak"]
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "DisplayStats"
        label: "Display Stats"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "StatsEnabled"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "SwapDigits"
        label: "Swap Digits"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "DigitsSwapped"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "FillSpectrum"
        label: "Fill Spectrum"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "FillSpectrum"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "FrequencyTicks"
        label: "Frequency Ticks"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "FrequencyTicks"
        enabled: section.started
    }
    SwitchSettingRow {
        objectName: "PeakDetection"
        label: "Peak Detection"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "PeakDetectionEnable"
        enabled: section.started
    }
    SliderSettingRow {
        objectName: "PeakThreshold"
        label: "Peak Threshold"; valueClass: "Dialog_TextBlock"; valueWidth: 50
        source: section.vm; member: "PeakDetectionThreshold"; from: 1; to: 100
        enabled: section.vm !== null && section.vm.PeakDetectionEnable && section.started
    }
    ListSettingRow {
        objectName: "WaterfallPalette"
        label: "Waterfall Palette"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "WaterfallPaletteIndex"
        items: section.vm ? section.vm.AvailableWaterfallPalettes : []
        enabled: section.started
    }
    ListSettingRow {
        objectName: "SpectrumGradient"
        label: "Spectrum Gradient"; labelClass: "Dialog_TextBlock"
        source: section.vm; member: "SpectrumGradientIndex"
        items: section.vm ? section.vm.AvailableSpectrumGradients : []
        enabled: section.started
    }
}
