#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>
#include <atomic>
#include <mutex>
#include <span>
#include <vector>

#include "CoalescedUpdate.h"

// The RDS symbol constellation: a black square with a light cross through its centre and one small
// blue square per received point. It keeps a copy of the last non-empty block of points.
class Constellation : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr double RequestedSize = 150;

    explicit Constellation(QQuickItem* parent = nullptr);

    // One block of (I, Q) pairs; callable from any thread. The values are copied before the call
    // returns; an empty block keeps the points shown.
    void PointsReady(std::span<const float> points);
    // The number of floats held.
    size_t PointCount() const;
    // The squares the last drawing made.
    size_t DrawnSquares() const { return drawnSquares_.load(); }

    void paint(QPainter* painter) override;

private:
    mutable std::mutex pointsLock_;
    std::vector<float> points_;
    CoalescedUpdate redraw_{this};
    std::atomic<size_t> drawnSquares_{0};
};
