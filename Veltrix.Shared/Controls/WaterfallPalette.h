#pragma once

#include <QtCore/QList>
#include <QtGui/QColor>
#include <array>
#include <cstdint>

#include "Veltrix.Shared/ModelEnumerations.h"
#include "WaterfallPaletteData.h"

// The 256 colours the waterfall looks levels up in: entry i for level i, red in bits 0-7, green
// 8-15, blue 16-23, alpha 24-31.
using WaterfallPaletteTable = std::array<uint32_t, 256>;

class WaterfallPalette {
public:
    // A built-in palette; any number outside the list gives palette 0.
    static WaterfallPaletteTable GetPalette(int32_t type);
    // Entry 0 is 0 (level 0 is drawn black whatever the table says); rows 1..255 are opaque.
    static WaterfallPaletteTable MakePalette(const WaterfallColourTable& table);
    // The colours spread evenly over a 256-pixel strip, colour k at k / N, the last one held to
    // the end. No colours give a white table.
    static WaterfallPaletteTable GenerateGradient(const QList<QColor>& colours);
};
