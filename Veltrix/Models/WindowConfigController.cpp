/*
 * Copies a window's geometry and state into a model and applies a model to a window, with the same
 * four state numbers in both directions. Load sets the size before the position, because centring
 * uses the new size, and the state last.
 */
#include "Veltrix/Models/WindowConfigController.h"

#include <QScreen>
#include <QWindow>

#include <cmath>

namespace {

int32_t ToStoredState(Qt::WindowStates states) {
    // Flags can be combined, so the order decides: a window both minimised and maximised is stored
    // as 1, and full screen wins over both.
    if (states & Qt::WindowFullScreen) {
        return 3;
    }
    if (states & Qt::WindowMinimized) {
        return 1;
    }
    if (states & Qt::WindowMaximized) {
        return 2;
    }
    return 0;
}

Qt::WindowState FromStoredState(int32_t state) {
    switch (state) {
        case 1:
            return Qt::WindowMinimized;
        case 2:
            return Qt::WindowMaximized;
        case 3:
            return Qt::WindowFullScreen;
        default:
            return Qt::WindowNoState;
    }
}

}  // namespace

WindowConfigModel WindowConfigController::Save(const QWindow& window) {
    WindowConfigModel model;
    model.SetWidth(window.width());
    model.SetHeight(window.height());
    model.SetX(window.x());
    model.SetY(window.y());
    model.SetWindowState(ToStoredState(window.windowStates()));
    return model;
}

void WindowConfigController::Load(QWindow& window, const WindowConfigModel& model) {
    // NaN must be sorted out first, since converting it to int is undefined behaviour.
    if (!std::isnan(model.Width())) {
        window.setWidth(static_cast<int>(std::trunc(model.Width())));
    }
    if (!std::isnan(model.Height())) {
        window.setHeight(static_cast<int>(std::trunc(model.Height())));
    }
    // One unknown coordinate is enough to centre the window; the known one is then ignored.
    if (std::isnan(model.X()) || std::isnan(model.Y())) {
        if (const QScreen* screen = window.screen()) {
            const QRect area = screen->availableGeometry();
            // With an area starting at x 0 and 1920 wide, a window 800 wide is placed at x 560.
            window.setPosition(area.x() + (area.width() - window.width()) / 2,
                               area.y() + (area.height() - window.height()) / 2);
        }
    } else {
        window.setPosition(static_cast<int>(std::trunc(model.X())), static_cast<int>(std::trunc(model.Y())));
    }
    window.setWindowState(FromStoredState(model.WindowState()));
}
