/*
 * Keeps the latest block of points and paints it as small squares over a cross. PointsReady copies
 * a block under pointsLock_ and then asks for a redraw; paint takes the same lock while it reads
 * the copy, so the two may run on different threads. The scale is worked out from the item's
 * current size at each painting.
 */
#include "Veltrix.RdsView/CustomControls/Constellation.h"

#include <QPainter>
#include <QPen>

#include "Veltrix.RdsView/CustomControls/ConstellationGeometry.h"

namespace {

QPen Pen(QColor colour, qreal width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

}  // namespace

// The 200 zeros are 100 pairs, so until the first block arrives 100 squares lie on top of each
// other at the centre.
Constellation::Constellation(QQuickItem* parent) : QQuickPaintedItem(parent), points_(200, 0.0f) {
    setClip(true);
    setImplicitSize(RequestedSize, RequestedSize);
}

void Constellation::PointsReady(std::span<const float> points) {
    {
        std::lock_guard lock(pointsLock_);
        if (points.empty()) {
            return;
        }
        points_.assign(points.begin(), points.end());
    }
    redraw_.Request();
}

size_t Constellation::PointCount() const {
    std::lock_guard lock(pointsLock_);
    return points_.size();
}

void Constellation::paint(QPainter* painter) {
    const double w = width();
    const double h = height();
    const auto scales = constellation::ScalesFor(w, h);
    painter->save();
    painter->setClipRect(QRectF(0, 0, w, h));
    painter->fillRect(QRectF(0, 0, w, h), QColor(0, 0, 0));
    painter->setPen(Pen(QColor(245, 245, 245), 0.5));
    painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
    painter->drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    painter->setPen(Pen(QColor(0, 0, 255), 1.0));
    painter->setBrush(Qt::NoBrush);
    {
        std::lock_guard lock(pointsLock_);
        size_t drawn = 0;
        // Steps through whole pairs; the last float of an odd block is not drawn.
        for (size_t i = 0; i + 1 < points_.size(); i += 2, ++drawn) {
            const auto corner = constellation::PointCorner(points_[i], points_[i + 1], scales, w, h);
            painter->drawRect(QRectF(corner.x, corner.y, 1, 1));
        }
        drawnSquares_.store(drawn);
    }
    painter->restore();
}
