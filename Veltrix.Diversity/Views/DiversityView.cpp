/*
 * Finds the pad among the view's named elements once the QML is complete and forwards its two
 * change signals to whichever model is the data context at that moment, so the model can be
 * swapped without reconnecting.
 */
#include "Veltrix.Diversity/Views/DiversityView.h"

#include "Veltrix.Diversity/CustomControls/Diversity.h"
#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"
#include "Veltrix/Views/NamedElements.h"

DiversityView::DiversityView(QQuickItem* parent) : QQuickItem(parent) {}

void DiversityView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    dataContext_ = value;
    emit viewModelChanged();
}

void DiversityView::componentComplete() {
    QQuickItem::componentComplete();
    // Looked up after the base call, when the declared children exist. Without a pad nothing is
    // connected.
    pad_ = named_elements::Find<Diversity>(*this, "Diversity");
    if (pad_) {
        connect(pad_, &Diversity::OnAmplitudeChanged, this, &DiversityView::DiversityAmplitudeChanged);
        connect(pad_, &Diversity::OnPhaseChanged, this, &DiversityView::DiversityPhaseChanged);
    }
}

void DiversityView::DiversityAmplitudeChanged(float value) {
    // The cast gives null for a missing, destroyed or differently typed context, and the value is
    // then dropped.
    if (auto* model = qobject_cast<DiversityViewModel*>(dataContext_.data())) {
        model->SetDiversityAmplitude(value);
    }
}

void DiversityView::DiversityPhaseChanged(float value) {
    if (auto* model = qobject_cast<DiversityViewModel*>(dataContext_.data())) {
        model->SetDiversityPhase(value);
    }
}
