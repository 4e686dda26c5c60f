import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Controls

// The aux display's settings: FFT size and window, rate, level range, averaging, and the
// waterfall's gain and contrast. The two lists show only while the pop-up is open, so their
// drop-downs never outlive it. The slider limits are the ranges the source accepts.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "DisplayPopup"
    borderName: "DisplaySettingsPopupBorder"
    property QtObject vm: null

    GridLayout {
        columns: 2
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 0; text: "FFT Size"; Layout.preferredWidth: 100 }
        BoundComboBox {
            objectName: "AuxFftSizeList"
            Layout.row: 0; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            source: popup.vm; member: "FftSizeIndex"
            model: popup.vm ? popup.vm.AvailableFftSizes : []
            visible: popup.opened
        }

        PopupLabel { row: 1; text: "FFT Window" }
        BoundComboBox {
            objectName: "AuxFftWindowList"
            Layout.row: 1; Layout.column: 1
            Layout.fillWidth: true; Layout.bottomMargin: 5
            source: popup.vm; member: "FftWindowIndex"
            model: popup.vm ? popup.vm.AvailableFftWindows : []
            visible: popup.opened
        }

        PopupLabel { row: 2; text: "FFT Rate" }
        PopupSliderRow {
            vm: popup.vm; Layout.row: 2; sliderName: "AuxFftRateMinSlider"; member: "AuxDisplayFftRate"
            from: popup.vm ? popup.vm.AuxDisplayFftRateMin : 1
            to: popup.vm ? popup.vm.AuxDisplayFftRateMax : 60
        }

        PopupLabel { row: 3; text: "Ref. Level" }
        PopupSliderRow { vm: popup.vm; Layout.row: 3; sliderName: "AuxTopLevelSlider"; member: "AuxDisplayTopLevel"; from: -100; to: 0 }

        PopupLabel { row: 4; text: "Base" }
        PopupSliderRow { vm: popup.vm; Layout.row: 4; sliderName: "AuxBottomLevelSlider"; member: "AuxDisplayBottomLevel"; from: -160; to: -100 }

        PopupLabel { row: 5; text: "Spectrum Avg." }
        PopupSliderRow { vm: popup.vm; Layout.row: 5; sliderName: "AuxSpectrumAverageSlider"; member: "AuxDisplaySpectrumAveraging" }

        PopupLabel { row: 6; text: "Waterfall Avg." }
        PopupSliderRow { vm: popup.vm; Layout.row: 6; sliderName: "AuxWaterfallAverageSlider"; member: "AuxDisplayWaterfallAveraging" }

        PopupLabel { row: 7; text: "Waterfall Gain" }
        PopupSliderRow { vm: popup.vm; Layout.row: 7; sliderName: "AuxWaterfallGainSlider"; member: "AuxDisplayWaterfallGain" }

        PopupLabel { row: 8; text: "Waterfall Con." }
        PopupSliderRow { vm: popup.vm; Layout.row: 8; sliderName: "AuxWaterfallContrastSlider"; member: "AuxDisplayWaterfallContrast" }
    }
}
