import QtQuick
import Veltrix.AudioSpectrum
import Veltrix.MpxSpectrum

// The "MPX SP" pane: the selected source's wide-FM multiplex from 0 Hz to half the demodulator's
// rate. Darkened while the source does not run or cannot show it; a running source says why.
SpectrumPaneViewBase {
    id: view
    objectName: "MpxSpectrumView"
    readonly property MpxSpectrumViewModel vm: viewModel as MpxSpectrumViewModel
    readonly property bool started: view.vm !== null && view.vm.Started
    readonly property bool available: view.vm !== null && view.vm.MpxViewAvailable

    SpectrumPaneLayout {
        anchors.fill: parent
        vm: view.vm
        namePrefix: "MpxSpectrum"
        span: view.vm ? view.vm.MpxSampleRate : 0
        centerFrequency: view.vm ? view.vm.DisplayCenterFrequency : 0 // qmllint disable type
        bottomLevel: -70
        darkened: !view.available || !view.started
        message: !view.available && view.started ? "MPX view is unavailable" : ""
    }
}
