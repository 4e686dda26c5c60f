#pragma once

#include "Veltrix/Models/WindowConfigModel.h"

class QWindow;

// Moves the main window's placement between a window and a model; it touches no store.
class WindowConfigController {
public:
    // Position in whole screen pixels, size as set on the window, and its state (0 normal,
    // 1 minimised, 2 maximised, 3 full screen).
    static WindowConfigModel Save(const QWindow& window);
    // Applies what is known: a size member that is NaN leaves the window's own size, an unknown
    // position centres the window on its screen. Nothing is clamped; the window applies its own
    // limits.
    static void Load(QWindow& window, const WindowConfigModel& model);
};
