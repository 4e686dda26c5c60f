import QtQuick
import Veltrix.AudioSpectrum

// The "Audio SP" pane: the selected source's demodulated audio from 0 to 24 kHz, darkened while
// that source does not run.
SpectrumPaneViewBase {
    id: view
    objectName: "AudioSpectrumView"
    readonly property AudioSpectrumViewModel vm: viewModel as AudioSpectrumViewModel

    SpectrumPaneLayout {
        anchors.fill: parent
        vm: view.vm
        namePrefix: "AudioSpectrum"
        span: view.vm ? view.vm.AudioSampleRate : 24000
        centerFrequency: view.vm ? view.vm.DisplayCenterFrequency : 12000
        bottomLevel: -80
        darkened: !(view.vm && view.vm.Started)
    }
}
