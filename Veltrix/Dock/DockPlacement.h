#pragma once

#include <QRectF>

// Where a floating dock window goes: wholly on a screen, whatever place it was asked for or
// stored with (a pane floated from a tab at the screen's right edge, a screen since made smaller).
namespace dock_placement {

// The window moved, and shrunk where it is larger, to lie inside the area; an empty area leaves
// it as it is.
QRectF Inside(const QRectF& window, const QRectF& area);

// The available area of the screen that shows most of the window, or of the screen under its
// centre, or of the primary screen; empty without a screen.
QRectF ScreenAreaFor(const QRectF& window);

}  // namespace dock_placement
