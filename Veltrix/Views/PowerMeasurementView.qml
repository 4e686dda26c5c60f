import QtQuick
import Veltrix.Shared.Controls
import Veltrix.Themes

// The signal level over the spectrum: the S-meter bar and, 60 pixels down, the power and the SNR.
// Shown while either part is.
Item {
    id: overlay
    property var viewModel: null
    readonly property var vm: viewModel

    implicitWidth: 300
    implicitHeight: 80
    visible: vm ? (vm.SMeterIsVisible || vm.MeasurementIsVisible) : false

    // A plate under the bar and the texts: the spectrum trace runs behind them, not through them.
    Rectangle {
        objectName: "PowerMeasurementPlate"
        x: panel.x
        width: panel.width + 5
        height: texts.visible ? texts.y + texts.height + 4 : (bar.visible ? bar.height : 0)
        radius: 4
        color: "#b0101010"
    }

    Item {
        id: panel
        width: Math.max(bar.visible ? bar.width + 5 : 0, texts.implicitWidth)
        height: parent.height
        // Left normally, right when the frequency digits are swapped.
        x: overlay.vm && overlay.vm.MeasureHorizontalAlignment === Qt.AlignRight ? overlay.width - width : 0

        SMeterBar {
            id: bar
            objectName: "PowerMeasurement"
            x: 5
            width: Math.min(300, overlay.width - 5)
            height: 50
            frequency: overlay.vm ? overlay.vm.DeviceTunedFrequency : 0
            sMeterValue: overlay.vm ? overlay.vm.SMeterValue : 0
            started: overlay.vm ? overlay.vm.Started : false
            visible: overlay.vm ? overlay.vm.SMeterIsVisible : false
        }

        Row {
            id: texts
            objectName: "MeasurementTexts"
            y: 60
            visible: overlay.vm ? overlay.vm.MeasurementIsVisible : false
            Text {
                objectName: "PowerMeasurementText"
                width: 75
                leftPadding: 10
                text: overlay.vm ? overlay.vm.PowerMeasurementText : ""
                textFormat: Text.PlainText
                font.family: Theme.sourceCodeProFamily
                font.pixelSize: 11
                color: "#a9a9a9"
            }
            Text {
                text: "SNR:"
                font.family: Theme.sourceCodeProFamily
                font.pixelSize: 11
                color: "#a9a9a9"
            }
            Text {
                objectName: "SNRText"
                text: overlay.vm ? overlay.vm.SNRText : ""
                textFormat: Text.PlainText
                font.family: Theme.sourceCodeProFamily
                font.pixelSize: 11
                color: "#a9a9a9"
            }
        }
    }
}
