/*
 * Draws the playback bar and turns presses and drags on it into seconds. Painting and geometry
 * changes hand the bar's size to input_, which judges the mouse events against it. Accepted
 * positions leave through positionPicked; current_ stays as it is until the owner sets it.
 */
#include "Veltrix.IqPlayback/CustomControls/IqFileProgress.h"

#include <QMouseEvent>
#include <QPainter>

IqFileProgress::IqFileProgress(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A Qt Quick item accepts no buttons by default and would get no presses.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAntialiasing(true);
}

void IqFileProgress::SetTotalTimeSeconds(quint32 value) {
    // Set the total before the position: a changed total resets current_ to 0, while setting the
    // same total again keeps it.
    if (value != total_) {
        total_ = value;
        current_ = 0;
    }
    update();
}

void IqFileProgress::SetCurrentTimeSeconds(quint32 value) {
    current_ = value;
    update();
}

void IqFileProgress::setFillColor(const QColor& value) {
    fill_ = QBrush(value);
    update();
}

void IqFileProgress::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    input_.SetLayout(w, iq_file_progress::PointerBand(h));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const auto track = iq_file_progress::Track(w, h);
    painter->setBrush(track_);
    painter->drawRoundedRect(track.rect, track.radiusX, track.radiusY);
    if (const auto fill = iq_file_progress::Fill(input_.BarLength(), h, total_, current_, input_.Dragging(),
                                                 input_.LastPosition())) {
        painter->setBrush(fill_);
        painter->drawRoundedRect(fill->rect, fill->radiusX, fill->radiusY);
    }
}

// Second 0 is a valid pick and is emitted; an empty optional is not.
void IqFileProgress::UpdatePosition(std::optional<uint32_t> seconds) {
    if (seconds) {
        emit positionPicked(*seconds);
    }
}

void IqFileProgress::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes the item the mouse grabber, so the moves and the release come here
    // too.
    event->accept();
    UpdatePosition(input_.Press(event->position().x(), event->position().y(), total_));
}

void IqFileProgress::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    UpdatePosition(input_.Move(event->position().x(), event->position().y(), total_));
}

void IqFileProgress::mouseReleaseEvent(QMouseEvent* event) {
    QQuickPaintedItem::mouseReleaseEvent(event);
    // Comes after the base handler, which ignores the event.
    event->accept();
    UpdatePosition(input_.Release(total_));
}

void IqFileProgress::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A press may come before the first drawing pass; a zero size keeps what the last one found.
    if (newGeometry.width() > 0 && newGeometry.height() > 0) {
        input_.SetLayout(newGeometry.width(), iq_file_progress::PointerBand(newGeometry.height()));
    }
}
