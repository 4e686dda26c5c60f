/*
 * Joins a pane's model to its spectrum control, whichever of the two arrives first.
 * componentComplete finds the control, setViewModel brings the model, and Attach waits until both
 * are there. From then on rows go from the model into the control, while the control's width goes
 * back as a number of bins and its gradient key is answered with colours.
 */
#include "Veltrix.AudioSpectrum/Views/SpectrumPaneView.h"

#include <QColor>
#include <cmath>

#include "Spectrum.h"
#include "Veltrix.AudioSpectrum/ViewModels/SpectrumPaneViewModel.h"
#include "Veltrix.Shared/SpectrumGradient.h"
#include "Veltrix/Views/NamedElements.h"

SpectrumPaneView::SpectrumPaneView(QQuickItem* parent) : QQuickItem(parent) {}

SpectrumPaneView::~SpectrumPaneView() {
    // Before the control goes with the children: no row may reach it from the engine's thread.
    Detach();
}

// Two bins for each unit of width, rounded up first: 100.2 becomes 101 and asks for 202 bins.
double SpectrumPaneView::DisplayWidthFor(double controlWidth) {
    return 2.0 * std::ceil(controlWidth);
}

void SpectrumPaneView::componentComplete() {
    QQuickItem::componentComplete();
    spectrum_ = named_elements::Find<Spectrum>(*this, "Spectrum");
    if (!spectrum_) {
        return;
    }
    connect(spectrum_, &QQuickItem::widthChanged, this, &SpectrumPaneView::ControlWidthChanged);
    connect(spectrum_, &Spectrum::OnRequestSpectrumGradient, this,
            &SpectrumPaneView::RequestSpectrumGradient);
    Attach();
}

void SpectrumPaneView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    // The old model's rows must be left before model_ is replaced, as the token belongs to that
    // model.
    Detach();
    dataContext_ = value;
    // Null, or an object of another type, gives a null model, and the view then stays detached.
    model_ = qobject_cast<SpectrumPaneViewModel*>(value);
    Attach();
    emit viewModelChanged();
}

void SpectrumPaneView::Attach() {
    // A token other than zero means the rows are already subscribed, so a repeated call adds no
    // second subscription.
    if (!model_ || !spectrum_ || rowsToken_ != 0) {
        return;
    }
    // The row handler captures the control itself, so it does not read the view's members from the
    // engine's thread.
    Spectrum* spectrum = spectrum_;
    rowsToken_ =
        model_->Rows().Subscribe([spectrum](std::span<const uint8_t> row) { spectrum->OnBinsReady(row); });
    // The key and the width were bound before there was a model to answer them.
    RequestSpectrumGradient(spectrum_->plotSpectrumGradientKey());
    ControlWidthChanged();
}

void SpectrumPaneView::Detach() {
    if (model_ && rowsToken_ != 0) {
        model_->Rows().Unsubscribe(rowsToken_);
    }
    rowsToken_ = 0;
}

void SpectrumPaneView::ControlWidthChanged() {
    // A control that has no width yet asks for nothing; the change of its width calls this again.
    if (model_ && spectrum_ && spectrum_->width() > 0) {
        model_->SetDisplayWidth(DisplayWidthFor(spectrum_->width()));
    }
}

void SpectrumPaneView::RequestSpectrumGradient(const QString& key) {
    if (!model_ || !spectrum_) {
        return;
    }
    // A name the palette controller does not hold keeps the gradient shown.
    const SpectrumGradient* gradient = model_->GetSpectrumGradient(key);
    if (!gradient) {
        return;
    }
    QGradientStops stops;
    for (const auto& stop : gradient->Stops()) {
        stops.append({stop.Stop, QColor(stop.R, stop.G, stop.B, stop.A)});
    }
    spectrum_->SetPlotGradient(stops, gradient->OutlineColour());
}
