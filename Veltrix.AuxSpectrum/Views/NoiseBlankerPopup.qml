import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veltrix
import Veltrix.Controls

// The narrowband noise blanker of the selected receiver: on or off, and its threshold, which
// can be moved only while the blanker is on and the source runs.
SettingsPopup {
    // The pane's pop-ups open left-aligned under their toggle.
    x: 0
    id: popup
    objectName: "NoiseBlankerPopup"
    borderName: "NoiseBlankerPopupBorder"
    property QtObject vm: null
    readonly property bool started: vm !== null && vm.Started

    GridLayout {
        columns: 2
        columnSpacing: 0
        rowSpacing: 0

        PopupLabel { row: 0; text: "Noise Blanker"; Layout.preferredWidth: 120 }
        BoundSwitch {
            objectName: "NoiseBlankerSwitch"
            Layout.row: 0; Layout.column: 1
            Layout.alignment: Qt.AlignVCenter; Layout.bottomMargin: 5
            source: popup.vm; member: "NarrowbandNoiseBlankerEnable"
            enabled: popup.started
            visible: popup.opened
        }

        PopupLabel { row: 1; text: "Threshold" }
        PopupSliderRow {
            vm: popup.vm; Layout.row: 1; sliderName: "NoiseBlankerThresholdSlider"
            member: "NarrowbandNoiseBlankerThreshold"; from: 0; to: 200
            enabled: popup.started && popup.vm.NarrowbandNoiseBlankerEnable === true
            visible: popup.opened
        }
    }
}
