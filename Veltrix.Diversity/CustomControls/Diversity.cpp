/*
 * Draws a polar pad and turns pointer input into proposed amplitude and phase values. Pointer
 * handlers store the position through OnPointerMoved, and CalculateValues then hands it, with the
 * current values, locks and decimals, to the geometry helper and emits whatever comes back.
 * Nothing on that path writes amplitude_ or phase_: only the setters do, so the vector moves once
 * the owner sets the values. The position has to be stored before CalculateValues runs, because
 * that method reads it from the fields.
 */
#include "Veltrix.Diversity/CustomControls/Diversity.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "Veltrix.Diversity/CustomControls/DiversityGeometry.h"

namespace {

// Unequal in single precision; NaN differs from everything, itself included.
bool Differs(float a, float b) {
    return !(a == b);
}

QPen MakePen(QColor colour, double width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

}  // namespace

Diversity::Diversity(QQuickItem* parent)
    : QQuickPaintedItem(parent),
      background_(QColor(0, 0, 255, 0)),
      ringPen_(MakePen(QColor(0, 120, 215), 0.7)),
      crossHairPen_(MakePen(QColor(211, 211, 211), 0.7)),
      vectorPen_(MakePen(QColor(245, 245, 245), 1)),
      markerPen_(MakePen(QColor(255, 0, 0), 2)) {
    // Dash lengths count in pen widths: at width 0.7 a 2 is 1.4 units long, and the whole pattern
    // repeats every 6 * 0.7 = 4.2 units.
    crossHairPen_.setDashPattern({2, 2, 0, 2});
    crossHairPen_.setDashOffset(1);
    // A QQuickItem accepts no mouse buttons and no hover events by default, so without these two
    // calls the handlers below would not be reached.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
}

void Diversity::SetDiversityAmplitude(float value) {
    // Setting an equal value does nothing, while NaN passes the check each time and repaints. No
    // signal is emitted here, so an owner can write back from OnAmplitudeChanged without starting
    // a loop.
    if (Differs(value, amplitude_)) {
        amplitude_ = value;
        update();
    }
}

void Diversity::SetDiversityPhase(float value) {
    if (Differs(value, phase_)) {
        phase_ = value;
        update();
    }
}

void Diversity::SetDiversityLockAmplitude(bool value) {
    if (value != lockAmplitude_) {
        lockAmplitude_ = value;
        update();
    }
}

void Diversity::SetDiversityLockPhase(bool value) {
    if (value != lockPhase_) {
        lockPhase_ = value;
        update();
    }
}

// A step only changes how later values are rounded: nothing drawn depends on it.
void Diversity::SetDiversityAmplitudeStep(float value) {
    if (Differs(value, amplitudeStep_)) {
        amplitudeStep_ = value;
        // The decimals are derived once per step change and kept for CalculateValues, which passes
        // them on instead of the step.
        amplitudeDecimals_ = diversity_pad::StepSizeToPrecision(value);
    }
}

void Diversity::SetDiversityPhaseStep(float value) {
    if (Differs(value, phaseStep_)) {
        phaseStep_ = value;
        phaseDecimals_ = diversity_pad::StepSizeToPrecision(value);
    }
}

void Diversity::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    painter->fillRect(QRectF(0, 0, w, h), background_);
    DrawController(painter);
}

void Diversity::DrawController(QPainter* painter) {
    const double w = width();
    const double h = height();
    const auto l = diversity_pad::LayoutOf(w, h);
    const QPointF centre(l.cx, l.cy);
    painter->setBrush(Qt::NoBrush);
    // The rings are smoothed; the straight lines are not, so a level vector keeps its own colour
    // instead of spreading over two pixel rows.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(ringPen_);
    painter->drawEllipse(centre, l.radius, l.radius);
    painter->drawEllipse(centre, l.radius / 2, l.radius / 2);
    painter->drawEllipse(QRectF(l.cx - 2, l.cy - 2, 4, 4));

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(crossHairPen_);
    painter->drawLine(centre, QPointF(l.cx, l.cy + h / 2));
    painter->drawLine(centre, QPointF(l.cx, l.cy - h / 2));
    painter->drawLine(centre, QPointF(l.cx - w / 2, l.cy));
    painter->drawLine(centre, QPointF(l.cx + w / 2, l.cy));

    // The tip comes from the stored values, not from the pointer, so during a drag it can differ
    // from the pointer position.
    const auto tip = diversity_pad::Tip(w, h, amplitude_, phase_);
    painter->setPen(vectorPen_);
    painter->drawLine(centre, QPointF(tip.x, tip.y));

    if (pressed_ || hover_) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(markerPen_);
        // The box is centred on the tip: a tip at (60, 40) gives a circle from 55 to 65 across and
        // 35 to 45 down.
        painter->drawEllipse(QRectF(tip.x - 5, tip.y - 5, 10, 10));
    }
}

void Diversity::CalculateValues() {
    diversity_pad::ValueInput in;
    in.x = pointerX_;
    in.y = pointerY_;
    in.width = width();
    in.height = height();
    in.amplitude = amplitude_;
    in.phase = phase_;
    in.amplitudeDecimals = amplitudeDecimals_;
    in.phaseDecimals = phaseDecimals_;
    in.lockAmplitude = lockAmplitude_;
    in.lockPhase = lockPhase_;
    const auto out = diversity_pad::CalculateValues(in);
    // Each result is optional and is emitted only when present. Both were computed beforehand, so
    // a slot that sets the amplitude during the first signal does not alter the phase sent next.
    if (out.amplitude) {
        emit OnAmplitudeChanged(*out.amplitude);
    }
    if (out.phase) {
        emit OnPhaseChanged(*out.phase);
    }
}

void Diversity::OnPointerMoved(QPointF position) {
    // Truncation drops the fraction towards zero, so 12.9 becomes 12.
    pointerX_ = std::trunc(position.x());
    pointerY_ = std::trunc(position.y());
}

// Ends hover and drag but leaves follow_ set, so follow mode resumes when the pointer returns. The
// zeroed position is not proposed as a value, since CalculateValues is not called here.
void Diversity::OnPointerExited() {
    hover_ = false;
    pointerX_ = 0;
    pointerY_ = 0;
    pressed_ = false;
    update();
}

void Diversity::hoverEnterEvent(QHoverEvent* event) {
    hover_ = true;
    OnPointerMoved(event->position());
    update();
}

void Diversity::hoverLeaveEvent(QHoverEvent*) {
    OnPointerExited();
}

void Diversity::hoverMoveEvent(QHoverEvent* event) {
    OnPointerMoved(event->position());
    if (pressed_ || follow_) {
        CalculateValues();
        update();
    }
}

void Diversity::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::RightButton) {
        follow_ = !follow_;
    }
    // Any button starts a drag, so a right press both toggles follow mode and proposes values at
    // once.
    pressed_ = true;
    OnPointerMoved(event->position());
    CalculateValues();
    update();
    event->accept();
}

void Diversity::mouseMoveEvent(QMouseEvent* event) {
    // The pad takes no grab of its own: a drag ends where the pointer leaves it.
    if (!contains(event->position())) {
        if (hover_ || pressed_) {
            OnPointerExited();
        }
        return;
    }
    if (!hover_) {
        hover_ = true;
    }
    OnPointerMoved(event->position());
    if (pressed_ || follow_) {
        CalculateValues();
        update();
    }
}

void Diversity::mouseReleaseEvent(QMouseEvent* event) {
    // hover_ is untouched, so the marker stays visible while the pointer remains over the pad.
    pressed_ = false;
    QQuickPaintedItem::mouseReleaseEvent(event);
    update();
}
