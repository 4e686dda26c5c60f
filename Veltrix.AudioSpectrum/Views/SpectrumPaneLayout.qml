import QtQuick
import Veltrix.Shared.Controls
import Veltrix.Themes

// The body of a signal spectrum pane: the shared spectrum control on a fixed level axis, a
// darkening layer while the pane cannot show its spectrum and, over it, the reason when there is
// one. The pane's view sets the axis and the two states.
Rectangle {
    id: pane
    property QtObject vm: null
    property string namePrefix: ""
    property real span: 0
    property real centerFrequency: 0
    property int bottomLevel: -80
    property bool darkened: true
    property string message: ""

    color: (Theme.ref("Brush/WorkingArea.Background") ?? "transparent")

    Spectrum {
        objectName: "Spectrum"
        anchors.fill: parent
        plotFilterBandwidth: pane.vm ? pane.vm.FilterBandwidth : 0
        plotSpan: pane.span
        plotCenterFrequency: pane.centerFrequency
        plotShowFrequencyTicks: pane.vm ? pane.vm.FrequencyTicks : false
        plotLabel: pane.vm ? pane.vm.SourceDisplayName : ""
        plotSpectrumGradientKey: pane.vm ? pane.vm.SpectrumGradientKey : "Default"
        plotShowFilter: false
        plotShowCenterLine: false
        plotShowStats: false
        plotBottomLevel: pane.bottomLevel
        plotTopLevel: 0
        plotAxisLabel: "dB"
        plotEnableLabel: true
        plotPeakHoldEnabled: true
        plotDrawLeftAxis: false
    }
    Rectangle {
        objectName: pane.namePrefix + "Darkening"
        anchors.fill: parent
        color: "#111111"
        opacity: 0.8
        visible: pane.darkened
    }
    Item {
        anchors.fill: parent
        visible: pane.message !== ""
        Text {
            objectName: pane.namePrefix + "Message"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: pane.message
            color: Theme.textColor
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSize
        }
    }
}
