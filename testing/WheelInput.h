// A turn of the mouse wheel as the window gets it from the system: in eighths of a degree (120 is
// one notch; up, away from the user, is positive), at a point of the window.
#pragma once

#include <QtCore/QPoint>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>

namespace veltrix::testing {

inline void SendWheel(QWindow& window, QPoint at, int delta) {
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &event);
}

}  // namespace veltrix::testing
