/*
 * Answers the pane's availability, axis and width from the router each time they are read, and
 * keeps no copy. A router change or a new selected source goes to the base class first and is then
 * announced under this model's own property names, so that bindings read the values again.
 */
#include "Veltrix.MpxSpectrum/ViewModels/MpxSpectrumViewModel.h"

#include "Veltrix.Shared/SaturatingCast.h"
#include "Veltrix/Controllers/IDisplayRouterController.h"

bool MpxSpectrumViewModel::MpxViewAvailable() const {
    return Router() && Router()->SelectedSourceName() && Router()->Demodulator() == ::Demodulator::WFM &&
           Router()->SupportsMpxFft();
}

// The fraction goes before the integer division: 250003.9 becomes 250003, and a quarter of that is
// 62500.
qint64 MpxSpectrumViewModel::DisplayCenterFrequency() const {
    return TruncateSaturating<qint64>(DemodSampleRate()) / 4;
}

double MpxSpectrumViewModel::MpxDisplayWidth() const {
    return Router() ? Router()->MpxDisplayWidth() : 0.0;
}

// A write without a router or a selected source is dropped, and so is one equal to the router's
// width.
void MpxSpectrumViewModel::SetMpxDisplayWidth(double value) {
    if (Router() && Router()->SelectedSourceName() && value != Router()->MpxDisplayWidth()) {
        Router()->SetMpxDisplayWidth(value);
    }
}

SpectrumPaneViewModel::RowsEvent& MpxSpectrumViewModel::RouterRows(IDisplayRouterController& router) const {
    return router.OnMpxFftAvailable();
}

void MpxSpectrumViewModel::AnnounceAxisAndAvailability() {
    RaisePropertyNames("DisplayCenterFrequency MpxSampleRate MpxViewAvailable");
}

void MpxSpectrumViewModel::RouterPropertyChanged(const std::string& name) {
    SpectrumPaneViewModel::RouterPropertyChanged(name);
    if (name == "DemodSampleRate" || name == "Demodulator") {
        AnnounceAxisAndAvailability();
    } else if (name == "SupportsMpxFft" || name == "Started") {
        // The availability also hangs on the device's multiplex support, known once it runs.
        RaisePropertyChanged("MpxViewAvailable");
    }
}

void MpxSpectrumViewModel::SelectedSourceChanged() {
    SpectrumPaneViewModel::SelectedSourceChanged();
    AnnounceAxisAndAvailability();
}
