// Pixel probes held to the theme: what a theme key resolves to now, colours compared channel by
// channel and written as #AARRGGBB, and how much of a box is drawn light.
#pragma once

#include <QtCore/QRect>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <cstdlib>
#include <string>

#include "Veltrix/Themes/ThemeResources.h"

namespace veltrix::testing {

inline std::string HexArgb(QColor c) {
    return c.name(QColor::HexArgb).toStdString();
}

// A key's colour as the application resolves it now; invalid when it gives none.
inline QColor ThemeKeyColour(const char* key) {
    ThemeApplication* theme = ThemeApplication::Current();
    const ThemeLookup found = theme ? theme->Find(QLatin1String(key)) : ThemeLookup{};
    return found.Found() ? ThemeHub::ColourOf(found) : QColor();
}

// Red, green and blue each within the tolerance; alpha is not compared.
inline bool NearRgb(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The pixels of the box lighter than the grey level: a glyph drawn light on a dark fill.
inline int LitPixels(const QImage& grab, QRect box, int grey = 150) {
    int lit = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            lit += qGray(grab.pixel(x, y)) > grey ? 1 : 0;
        }
    }
    return lit;
}

}  // namespace veltrix::testing
