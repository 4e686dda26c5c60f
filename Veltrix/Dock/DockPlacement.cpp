/*
 * Chooses a screen for a floating window and fits the window's rectangle into an area, shrinking
 * it first and then shifting it.
 */
#include "Veltrix/Dock/DockPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace dock_placement {

QRectF Inside(const QRectF& window, const QRectF& area) {
    if (area.isEmpty()) {
        return window;
    }
    const double width = std::min(window.width(), area.width());
    const double height = std::min(window.height(), area.height());
    // The size is cut down first so that clamp's upper bound is not below its lower one. In an
    // area from 0 to 1920, a window 400 wide at x 1800 moves to 1520.
    const double x = std::clamp(window.x(), area.left(), area.left() + area.width() - width);
    const double y = std::clamp(window.y(), area.top(), area.top() + area.height() - height);
    return {x, y, width, height};
}

QRectF ScreenAreaFor(const QRectF& window) {
    QScreen* best = nullptr;
    double bestShown = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRectF shown = QRectF(screen->geometry()).intersected(window);
        const double area = shown.width() * shown.height();
        // A window off every screen scores 0 throughout and leaves best null for the fallbacks
        // below.
        if (area > bestShown) {
            bestShown = area;
            best = screen;
        }
    }
    if (!best) {
        best = QGuiApplication::screenAt(window.center().toPoint());
    }
    if (!best) {
        best = QGuiApplication::primaryScreen();
    }
    return best ? QRectF(best->availableGeometry()) : QRectF();
}

}  // namespace dock_placement
