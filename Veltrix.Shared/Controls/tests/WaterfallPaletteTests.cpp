/*
 * Checks the waterfall's colour tables: samples of the built-in palettes, the fallback for unknown
 * numbers, and gradients made from a list of colours. Expected colours are written as 0xRRGGBB and
 * go through Entry, which puts them in the tables' byte order before they are compared.
 */
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <cstdint>
#include <cstdlib>

#include "WaterfallPalette.h"

namespace {

// For example 0x020627 becomes 0xFF270602: red and blue change places, green stays in the middle.
uint32_t Entry(uint32_t rgb) {
    // 0xRRGGBB as listed -> red in the lowest byte, opaque.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

}  // namespace

TEST(WaterfallPalette, BuiltInTablesAreExactAtTheirListedRowsAndEntryZeroIsZero) {
    struct Case {
        int type;
        int row;
        uint32_t rgb;
    };
    for (const Case c :
         {Case{0, 12, 0x020627}, Case{0, 190, 0xA8AEE3}, Case{0, 255, 0xFFFFFF}, Case{1, 117, 0x04FBFC},
          Case{1, 255, 0xBC305C}, Case{2, 128, 0xE41A4C}, Case{2, 254, 0xFCFEF7}, Case{3, 70, 0x128075},
          Case{3, 255, 0xFAFFFF}, Case{4, 42, 0x0000FF}, Case{4, 43, 0x0006FF}, Case{4, 85, 0x00FFFC},
          Case{4, 127, 0x00FF00}, Case{4, 170, 0xFFFC00}, Case{4, 255, 0xFF0000}, Case{5, 37, 0x4B4B4B},
          Case{5, 239, 0xFFFFFF}, Case{6, 113, 0x2FFF00}, Case{6, 255, 0xFF007C}}) {
        const WaterfallPaletteTable palette = WaterfallPalette::GetPalette(c.type);
        EXPECT_EQ(palette[static_cast<size_t>(c.row)], Entry(c.rgb))
            << "palette " << c.type << " row " << c.row;
        // Zero here means no alpha either; Entry(0) would be 0xFF000000 and would not match.
        EXPECT_EQ(palette[0], 0u) << "palette " << c.type;
    }
    // Between listed rows the channels run linearly: halfway from #000000 (0) to #020627 (12).
    EXPECT_EQ(WaterfallPalette::GetPalette(0)[6], Entry(0x010314));
}

TEST(WaterfallPalette, NumbersOutsideTheListGivePaletteZero) {
    EXPECT_EQ(WaterfallPalette::GetPalette(7), WaterfallPalette::GetPalette(0));
    EXPECT_EQ(WaterfallPalette::GetPalette(-1), WaterfallPalette::GetPalette(0));
    // Number 6 must still have a table of its own; a range check that stops one too early would
    // turn it into palette 0.
    EXPECT_NE(WaterfallPalette::GetPalette(6), WaterfallPalette::GetPalette(0));
}

TEST(WaterfallPalette, GeneratedGradientsSpreadTheColoursEvenly) {
    const WaterfallPaletteTable one = WaterfallPalette::GenerateGradient({QColor(10, 200, 30)});
    for (const uint32_t entry : one) {
        EXPECT_EQ(entry, Entry(0x0AC81E));
    }

    const WaterfallPaletteTable two =
        WaterfallPalette::GenerateGradient({QColor(0, 0, 0), QColor(200, 100, 50)});
    // A generated table starts with its first colour, opaque, where the built-in ones hold zero.
    EXPECT_EQ(two[0], 0xFF000000u);
    const auto red = [&](size_t i) { return static_cast<int>(two[i] & 0xFF); };
    EXPECT_LT(red(100), 200);
    EXPECT_GE(red(129), 198) << "the second colour is reached at about entry 128";
    EXPECT_EQ(two[255], Entry(0xC86432));

    // An empty list of colours still fills the table, with opaque white.
    for (const uint32_t entry : WaterfallPalette::GenerateGradient({})) {
        EXPECT_EQ(entry, 0xFFFFFFFFu);
    }
}
