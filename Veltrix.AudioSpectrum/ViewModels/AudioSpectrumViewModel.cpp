/*
 * Adds to the shared spectrum pane the router's audio rows and the width of the audio display.
 */
#include "Veltrix.AudioSpectrum/ViewModels/AudioSpectrumViewModel.h"

#include "Veltrix/Controllers/IDisplayRouterController.h"

double AudioSpectrumViewModel::AudioDisplayWidth() const {
    return Router() ? Router()->AudioDisplayWidth() : 0.0;
}

void AudioSpectrumViewModel::SetAudioDisplayWidth(double value) {
    // Without a selected source the width is dropped, and an unchanged width is not sent again.
    if (Router() && Router()->SelectedSourceName() && value != Router()->AudioDisplayWidth()) {
        Router()->SetAudioDisplayWidth(value);
    }
}

SpectrumPaneViewModel::RowsEvent& AudioSpectrumViewModel::RouterRows(IDisplayRouterController& router) const {
    return router.OnAudioFftAvailable();
}
