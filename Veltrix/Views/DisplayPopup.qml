import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Themes
import Veltrix.Controls

// The Display pop-up: the main display's FFT, level range, averaging and the waterfall's gain and
// contrast. The FFT lists show only while the pop-up is open, so their drop-downs never outlive it.
// "Waterfall Gain" edits the member the waterfall takes as its gain, DisplayWaterfallContrast, and
// "Waterfall Con." the one it takes as its contrast, DisplayWaterfallGain: the stored names cross.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "DisplayPopup"
    borderName: "DisplaySettingsPopupBorder"
    property MainRadioViewModel viewModel: null
    readonly property MainRadioViewModel vm: viewModel
    readonly property bool main: vm !== null && vm.IsMainReceiver
    readonly property var sliders: [fftRateSlider, refLevelSlider, bottomLevelSlider, spectrumAverageSlider,
        waterfallAverageSlider, waterfallGainSlider, waterfallContrastSlider]

    property alias fftRateSlider: fftRateRow.slider
    property alias refLevelSlider: refLevelRow.slider
    property alias bottomLevelSlider: bottomLevelRow.slider
    property alias spectrumAverageSlider: spectrumAverageRow.slider
    property alias waterfallAverageSlider: waterfallAverageRow.slider
    property alias waterfallGainSlider: waterfallGainRow.slider
    property alias waterfallContrastSlider: waterfallContrastRow.slider

    GridLayout {
        columns: 2
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 0; text: "FFT Size"; visible: popup.main; Layout.preferredWidth: 100 }
        BoundComboBox {
            objectName: "FftSizeList"
            Layout.row: 0; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            source: popup.vm; member: "FftSizeIndex"
            model: popup.vm ? popup.vm.AvailableFftSizes : []
            enabled: popup.vm !== null && popup.vm.CanSetDisplayFftSize
            visible: popup.main && popup.opened
        }

        PopupLabel { row: 1; text: "FFT Window"; visible: popup.main }
        BoundComboBox {
            objectName: "FftWindowList"
            Layout.row: 1; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            source: popup.vm; member: "FftWindowIndex"
            model: popup.vm ? popup.vm.AvailableFftWindows : []
            enabled: popup.vm !== null && popup.vm.CanSetDisplayFftSize
            visible: popup.main && popup.opened
        }

        PopupLabel { row: 2; text: "FFT Rate"; visible: popup.main }
        PopupSliderRow {
            id: fftRateRow
            vm: popup.vm
            Layout.row: 2
            sliderName: "FFTRateSlider"; member: "DisplayFftRate"
            from: popup.vm ? popup.vm.DisplayFftRateMin : 0
            to: popup.vm ? popup.vm.DisplayFftRateMax : 0
            enabled: popup.vm !== null && popup.vm.CanSetDisplayFftRate
            visible: popup.main
        }

        PopupLabel { row: 3; text: "Ref. Level" }
        PopupSliderRow { vm: popup.vm; id: refLevelRow; Layout.row: 3; sliderName: "RefLevelSlider"; member: "DisplayTopLevel"; from: -80; to: 0 }

        PopupLabel { row: 4; text: "Base" }
        PopupSliderRow { vm: popup.vm; id: bottomLevelRow; Layout.row: 4; sliderName: "BottomLevelSlider"; member: "DisplayBottomLevel"; from: -160; to: -80 }

        PopupLabel { row: 5; text: "Spectrum Avg." }
        PopupSliderRow { vm: popup.vm; id: spectrumAverageRow; Layout.row: 5; sliderName: "SpectrumAverageSlider"; member: "DisplaySpectrumAveraging" }

        PopupLabel { row: 6; text: "Waterfall Avg." }
        PopupSliderRow { vm: popup.vm; id: waterfallAverageRow; Layout.row: 6; sliderName: "WaterfallAverageSlider"; member: "DisplayWaterfallAveraging" }

        PopupLabel { row: 7; text: "Waterfall Gain" }
        PopupSliderRow { vm: popup.vm; id: waterfallGainRow; Layout.row: 7; sliderName: "WaterfallGainSlider"; member: "DisplayWaterfallContrast" }

        PopupLabel { row: 8; text: "Waterfall Con." }
        PopupSliderRow { vm: popup.vm; id: waterfallContrastRow; Layout.row: 8; sliderName: "WaterfallContrastSlider"; member: "DisplayWaterfallGain" }
    }
}
