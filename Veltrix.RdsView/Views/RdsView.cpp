/*
 * Connects the model's constellation event to the control in the same pane. The model and the
 * control may come in either order: setViewModel and componentComplete both call Attach, which
 * subscribes only when both are there and no token is held. Detach ends the subscription before
 * the model is replaced or the view goes.
 */
#include "Veltrix.RdsView/Views/RdsView.h"

#include "Veltrix.RdsView/CustomControls/Constellation.h"
#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"
#include "Veltrix/Views/NamedElements.h"

RdsView::RdsView(QQuickItem* parent) : QQuickItem(parent) {}

RdsView::~RdsView() {
    // Before the control goes with the children.
    Detach();
}

void RdsView::componentComplete() {
    QQuickItem::componentComplete();
    // The QML children can be searched only now that the item is complete.
    constellation_ = named_elements::Find<Constellation>(*this, "RdsConstellation");
    Attach();
}

void RdsView::setViewModel(QObject* value) {
    if (dataContext_ == value) {
        return;
    }
    Detach();
    dataContext_ = value;
    model_ = qobject_cast<RdsViewModel*>(value);
    Attach();
    emit viewModelChanged();
}

void RdsView::Attach() {
    if (!model_ || !constellation_ || token_ != 0) {
        return;
    }
    // The subscription holds a bare pointer to the control, so it must end before the control
    // does.
    Constellation* control = constellation_;
    token_ = model_->RdsConstellationAvailable().Subscribe(
        [control](std::span<const float> points) { control->PointsReady(points); });
}

void RdsView::Detach() {
    if (model_ && token_ != 0) {
        model_->RdsConstellationAvailable().Unsubscribe(token_);
    }
    token_ = 0;
}
