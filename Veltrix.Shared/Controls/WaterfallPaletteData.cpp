/*
 * Supplies the 256-row red, green, blue tables behind the built-in palettes. Six come from short
 * lists of rows that Interpolate fills in, and one from the arithmetic in RgbRule. Each accessor
 * keeps its table in a function-local static, so it is built on the first call, with concurrent
 * first calls serialised by the language, and the returned reference stays valid until static
 * objects are destroyed at exit. Callers share that one const table.
 */
#include "WaterfallPaletteData.h"

#include <cmath>
#include <initializer_list>

namespace {

struct ListedRow {
    int row;
    uint32_t rgb;  // 0xRRGGBB
};

// Takes the byte that starts at bit shift: 0x1A2B3C with shift 8 gives 0x2B.
uint8_t Channel(uint32_t rgb, int shift) {
    return static_cast<uint8_t>((rgb >> shift) & 0xFF);
}

// Fills the rows between each pair of neighbours in the list. Rows must lie in 0..255 and rise
// strictly, since two equal rows would give a span of 0 to divide by. Rows outside the listed
// range stay black, so a full table has to list both 0 and 255.
WaterfallColourTable Interpolate(std::initializer_list<ListedRow> listed) {
    WaterfallColourTable table{};
    const ListedRow* previous = nullptr;
    for (const ListedRow& next : listed) {
        // The first entry only opens the first segment; its colour is written when the second
        // entry arrives.
        if (previous == nullptr) {
            previous = &next;
            continue;
        }
        const int span = next.row - previous->row;
        // Both ends are included. A row shared by two segments is written twice with the same
        // colour, as t = 1 in one and t = 0 in the next, and the final listed row gets its exact
        // colour.
        for (int i = previous->row; i <= next.row; ++i) {
            const double t = static_cast<double>(i - previous->row) / span;
            for (int c = 0; c < 3; ++c) {
                // Shifts 16, 8, 0 put red, green and blue into columns 0, 1 and 2.
                const int shift = 16 - 8 * c;
                const double a = Channel(previous->rgb, shift);
                const double b = Channel(next.rgb, shift);
                // Row 6 of the log table lies halfway between rows 0 and 12, so blue is 39 * 0.5 =
                // 19.5 and lround makes it 20. The result stays between two byte values, so the
                // cast loses nothing.
                table[static_cast<size_t>(i)][static_cast<size_t>(c)] =
                    static_cast<uint8_t>(std::lround(a + (b - a) * t));
            }
        }
        previous = &next;
    }
    return table;
}

// Six ramps of 6 per row, or flat stretches: blue rises, green joins, blue fades, red joins, green
// fades, and pure red stays from row 213. The bounds keep each channel in 0..255: blue reaches 3 +
// 252 = 255 at row 42 and 252 - 252 = 0 at row 127. Moving a bound without its offset would make
// the byte cast wrap.
WaterfallColourTable RgbRule() {
    WaterfallColourTable table{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        int g = 0;
        int b = 0;
        if (i <= 42) {
            b = 3 + 6 * i;
        } else if (i <= 84) {
            g = 6 * (i - 42);
            b = 255;
        } else if (i <= 127) {
            g = 255;
            b = 252 - 6 * (i - 85);
        } else if (i <= 169) {
            r = 6 * (i - 127);
            g = 255;
        } else if (i <= 212) {
            r = 255;
            g = 252 - 6 * (i - 170);
        } else {
            r = 255;
        }
        table[static_cast<size_t>(i)] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                         static_cast<uint8_t>(b)};
    }
    return table;
}

}  // namespace

// WaterfallPalette::GetPalette also falls back to this table for numbers it doesn't know.
const WaterfallColourTable& WaterfallPaletteData::LogPaletteData() {
    static const WaterfallColourTable table = Interpolate({{0, 0x000000},
                                                           {12, 0x020627},
                                                           {27, 0x080E4A},
                                                           {48, 0x151E6E},
                                                           {80, 0x2E3995},
                                                           {124, 0x5A64BB},
                                                           {190, 0xA8AEE3},
                                                           {255, 0xFFFFFF}});
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::AmbPaletteData() {
    // Listed rows are close together where the slope changes: 18 and 19 are neighbours, so nothing
    // is interpolated between them, and green starts to climb there.
    static const WaterfallColourTable table = Interpolate(
        {{0, 0x000000},   {6, 0x000029},   {8, 0x000046},   {10, 0x000056},  {13, 0x00007A},  {18, 0x0000A9},
         {19, 0x0001B9},  {23, 0x000DC6},  {43, 0x003DD5},  {51, 0x0051D9},  {67, 0x0078E0},  {97, 0x00BFEF},
         {104, 0x00D4F1}, {110, 0x00E9F5}, {117, 0x04FBFC}, {125, 0x1AFFF8}, {139, 0x3CFFDF}, {164, 0x9DFEA8},
         {175, 0xBEFE97}, {197, 0xFEFD6B}, {201, 0xFFF868}, {214, 0xEFC760}, {232, 0xD4825E}, {235, 0xD07B5E},
         {238, 0xCD6C5D}, {245, 0xC3505C}, {255, 0xBC305C}});
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::FullDynPaletteData() {
    // Row 0 is not pure black here, but MakePalette skips that row, so the first colour a palette
    // takes is row 1.
    static const WaterfallColourTable table = Interpolate({{0, 0x000001},
                                                           {9, 0x000014},
                                                           {25, 0x020042},
                                                           {36, 0x010066},
                                                           {64, 0x0400B0},
                                                           {73, 0x1F00BE},
                                                           {95, 0x7B00D7},
                                                           {102, 0x9305C9},
                                                           {119, 0xC41477},
                                                           {128, 0xE41A4C},
                                                           {138, 0xF9290D},
                                                           {143, 0xFC3501},
                                                           {187, 0xF7BD00},
                                                           {203, 0xF8EB03},
                                                           {210, 0xFBF815},
                                                           {219, 0xFCFD43},
                                                           {250, 0xFBFEEA},
                                                           {254, 0xFCFEF7},
                                                           {255, 0xFFFFFF}});
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::FullDyn2PaletteData() {
    // Halfway from row 0 to row 6, row 3 comes out as 0, 6, 60: green 4 + 3 * 0.5 = 5.5 rounds up
    // to 6, and blue is 56 + 8 * 0.5.
    static const WaterfallColourTable table = Interpolate(
        {{0, 0x000438},   {6, 0x000740},   {17, 0x041B73},  {28, 0x112E9F},  {48, 0x244CDA},  {55, 0x2659DA},
         {61, 0x2068B9},  {70, 0x128075},  {77, 0x0E9251},  {85, 0x14AB39},  {93, 0x2EC435},  {101, 0x4CC634},
         {109, 0x73B730}, {115, 0xA09928}, {123, 0xDD550F}, {127, 0xED3E06}, {133, 0xF43504}, {164, 0xF63704},
         {170, 0xF64B0D}, {180, 0xFA7A23}, {190, 0xFC8E2B}, {203, 0xFBA329}, {213, 0xFABF21}, {218, 0xFCCE2B},
         {229, 0xFCE469}, {250, 0xFAF6D5}, {252, 0xFAF9DC}, {255, 0xFAFFFF}});
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::RGBPaletteData() {
    static const WaterfallColourTable table = RgbRule();
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::BlackAndWhitePaletteData() {
    // Equal channels get equal arithmetic, so the rows between stay grey. Rows 239 and 255 are
    // both white, which makes the top 17 levels look the same.
    static const WaterfallColourTable table = Interpolate({{0, 0x010101},
                                                           {37, 0x4B4B4B},
                                                           {78, 0xA6A6A6},
                                                           {103, 0xC7C7C7},
                                                           {200, 0xF9F9F9},
                                                           {239, 0xFFFFFF},
                                                           {255, 0xFFFFFF}});
    return table;
}

const WaterfallColourTable& WaterfallPaletteData::RidozozivPaletteData() {
    // The last segment is almost flat: blue goes from 0x7B to 0x7C, and rounding places that
    // single step at row 241.
    static const WaterfallColourTable table = Interpolate({{0, 0x000004},
                                                           {28, 0x0001E7},
                                                           {56, 0x0093FF},
                                                           {84, 0x00FDB9},
                                                           {89, 0x07FF9B},
                                                           {113, 0x2FFF00},
                                                           {141, 0xFEFF00},
                                                           {172, 0xFF7C00},
                                                           {198, 0xFF0001},
                                                           {226, 0xFF007B},
                                                           {255, 0xFF007C}});
    return table;
}
