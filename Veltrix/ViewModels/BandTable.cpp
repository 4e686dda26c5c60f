/*
 * Holds the fixed plan of radio bands from which band buttons are filled, and decides which of
 * them suit a band group and an IARU region. The plan is a compile-time table of plain rows; Build
 * turns it into Band objects in the same order, and IsOffered then judges one such Band at a time.
 * The table never changes and each Build returns an independent array, so callers share no state
 * through it. Filtering leaves the rows untouched: a change of group or region needs IsOffered run
 * again, not a new Build.
 */
#include "Veltrix/ViewModels/BandTable.h"

namespace band_table {

namespace {

using G = Band::Groups;
using D = ::Demodulator;
using R = IARU::Region;

// One band for one region, or for all of them when the region is None. A band whose limits differ
// by region takes a row for each: 80m appears three times, 300,000, 500,000 and 400,000 Hz wide.
// Broadcast already has 15 rows, all valid in every region, which is as many as the selector has
// buttons.
struct Row {
    G group;
    // Not a key by itself: 60m and 15m each stand in both HamLower and Broadcast, with different
    // limits.
    const char* name;
    // Lower edge in hertz; the upper edge is start plus bandwidth, so 20m runs from 14,000,000 to
    // 14,350,000. Zero is a real edge, as in 0-500kHz, not a mark for a missing value.
    uint64_t start;
    double sampleRate;
    // May exceed the sample rate, so code must not assume that one capture spans the band: FM is
    // 20,000,000 Hz wide at a rate of 8,000,000.
    double bandwidth;
    // Cannot be computed from the edges: 2200m starts at 135,700 yet has 135,000 here, just below
    // the band.
    uint64_t hdrCentre;  // 0 where the band ends above 2 MHz and never uses HDR mode
    D demodulator;
    R region;
};

// clang-format off
constexpr std::array<Row, kRowCount> kRows{{
    {G::HamLower,  "2200m",      135'700,     62'500,    2'100,      135'000, D::CW,  R::None},
    {G::HamLower,  "630m",       472'000,     62'500,    7'000,      475'000, D::CW,  R::None},
    {G::HamLower,  "160m",     1'810'000,    250'000,  190'000,    1'900'000, D::LSB, R::Africa},
    {G::HamLower,  "160m",     1'800'000,    250'000,  200'000,    1'900'000, D::LSB, R::Americas},
    {G::HamLower,  "160m",     1'800'000,    250'000,  200'000,    1'900'000, D::LSB, R::Australia},
    {G::HamLower,  "80m",      3'500'000,  1'000'000,  300'000,            0, D::LSB, R::Africa},
    {G::HamLower,  "80m",      3'500'000,  1'000'000,  500'000,            0, D::LSB, R::Americas},
    {G::HamLower,  "80m",      3'500'000,  1'000'000,  400'000,            0, D::LSB, R::Australia},
    {G::HamLower,  "60m",      5'258'500,    250'000,  148'000,            0, D::USB, R::None},
    {G::HamLower,  "40m",      7'000'000,  1'000'000,  200'000,            0, D::LSB, R::Africa},
    {G::HamLower,  "40m",      7'000'000,  1'000'000,  300'000,            0, D::LSB, R::Americas},
    {G::HamLower,  "40m",      7'000'000,  1'000'000,  200'000,            0, D::LSB, R::Australia},
    {G::HamLower,  "30m",     10'100'000,     62'500,   50'000,            0, D::CW,  R::Africa},
    {G::HamLower,  "30m",     10'100'000,     62'500,   50'000,            0, D::CW,  R::Americas},
    {G::HamLower,  "30m",     10'110'000,     62'500,   40'000,            0, D::CW,  R::Australia},
    {G::HamLower,  "20m",     14'000'000,  1'000'000,  350'000,            0, D::USB, R::None},
    {G::HamLower,  "17m",     18'068'000,    125'000,  100'000,            0, D::USB, R::None},
    {G::HamLower,  "15m",     21'000'000,  1'000'000,  450'000,            0, D::USB, R::None},
    {G::HamUpper,  "12m",     24'890'000,    125'000,  100'000,            0, D::USB, R::None},
    {G::HamUpper,  "10m",     28'000'000,  2'000'000, 1'700'000,           0, D::USB, R::None},
    {G::HamUpper,  "6m",      50'000'000,  6'000'000, 4'000'000,           0, D::USB, R::None},
    {G::HamUpper,  "4m",      70'000'000,  1'000'000,  550'000,            0, D::USB, R::None},
    {G::HamUpper,  "2m",     144'000'000,  5'000'000, 2'000'000,           0, D::NFM, R::Africa},
    {G::HamUpper,  "2m",     144'000'000,  5'000'000, 4'000'000,           0, D::NFM, R::Americas},
    {G::HamUpper,  "2m",     144'000'000,  5'000'000, 4'000'000,           0, D::NFM, R::Australia},
    {G::HamUpper,  "1.25m",  219'000'000,  7'000'000, 6'000'000,           0, D::NFM, R::Americas},
    {G::HamUpper,  "70cm",   430'000'000,  6'000'000, 10'000'000,          0, D::NFM, R::Africa},
    {G::HamUpper,  "70cm",   420'000'000,  6'000'000, 30'000'000,          0, D::NFM, R::Americas},
    {G::HamUpper,  "70cm",   430'000'000,  6'000'000, 10'000'000,          0, D::NFM, R::Australia},
    {G::HamUpper,  "33cm",   902'000'000,  6'000'000, 28'600'000,          0, D::NFM, R::Americas},
    {G::HamUpper,  "23cm", 1'240'000'000,  6'000'000, 60'000'000,          0, D::NFM, R::None},
    {G::Broadcast, "LW",         148'500,    250'000,  135'000,      175'000, D::AM,  R::None},
    {G::Broadcast, "MW",         535'000,  2'000'000, 1'170'000,     875'000, D::AM,  R::None},
    {G::Broadcast, "75m",      3'900'000,    250'000,  100'000,            0, D::AM,  R::None},
    {G::Broadcast, "60m",      4'750'000,  1'000'000,  245'000,            0, D::AM,  R::None},
    {G::Broadcast, "49m",      5'900'000,  1'000'000,  300'000,            0, D::AM,  R::None},
    {G::Broadcast, "41m",      7'200'000,  1'000'000,  250'000,            0, D::AM,  R::None},
    {G::Broadcast, "31m",      9'400'000,  1'000'000,  500'000,            0, D::AM,  R::None},
    {G::Broadcast, "25m",     11'600'000,  1'000'000,  500'000,            0, D::AM,  R::None},
    {G::Broadcast, "22m",     13'570'000,  1'000'000,  300'000,            0, D::AM,  R::None},
    {G::Broadcast, "19m",     15'100'000,  2'000'000,  730'000,            0, D::AM,  R::None},
    {G::Broadcast, "16m",     17'480'000,  1'000'000,  420'000,            0, D::AM,  R::None},
    {G::Broadcast, "15m",     18'900'000,    250'000,  120'000,            0, D::AM,  R::None},
    {G::Broadcast, "13m",     21'450'000,  1'000'000,  400'000,            0, D::AM,  R::None},
    {G::Broadcast, "11m",     25'670'000,  1'000'000,  430'000,            0, D::AM,  R::None},
    {G::Broadcast, "FM",      88'000'000,  8'000'000, 20'000'000,          0, D::WFM, R::None},
    {G::Other,     "0-500kHz",         0,  1'000'000,  500'000,      250'000, D::AM,  R::None},
    {G::Other,     "LFER",       143'750,    125'000,   62'500,      175'000, D::CW,  R::None},
    {G::Other,     "NDBL",       173'333,    500'000,  333'333,      340'000, D::CW,  R::None},
    {G::Other,     "NDBH",       484'750,    250'000,   62'500,      516'000, D::CW,  R::None},
    {G::Other,     "0-1750kHz",        0,  2'000'000, 1'750'000,     875'000, D::AM,  R::None},
    {G::Other,     "CB-HF",     27'600'000,  1'000'000,  400'000,           0, D::NFM, R::None},
    {G::Other,     "CB-HF US",  26'960'000,  1'000'000,  450'000,           0, D::AM,  R::None},
    {G::Other,     "VOR/ILS",  108'500'000, 10'000'000, 9'000'000,          0, D::AM,  R::None},
    {G::Other,     "PolarSat", 137'000'000,  1'000'000, 1'000'000,          0, D::CW,  R::None},
    {G::Other,     "Marine",   156'000'000,  7'000'000, 6'000'000,          0, D::NFM, R::None},
    {G::Other,     "NOAA",     162'375'000,  2'000'000, 1'000'000,          0, D::NFM, R::None},
    {G::Other,     "PMR446",   446'000'000,    250'000,  200'000,           0, D::NFM, R::None},
    {G::Other,     "CB-UHF",   476'420'000,  2'000'000, 1'000'000,          0, D::NFM, R::Australia},
}};
// clang-format on

}  // namespace

Rows Build() {
    // The bands are default-constructed and then overwritten one by one, so Band must keep a
    // default constructor and assignment.
    Rows rows;
    for (size_t i = 0; i < kRowCount; ++i) {
        const Row& r = kRows[i];
        // Sample rate and bandwidth are neighbouring doubles; swapping them would still compile
        // and give a wrong band.
        rows[i] = Band(r.group, r.name, r.start, r.sampleRate, r.bandwidth, r.hdrCentre, r.demodulator,
                       r.region, false);
    }
    return rows;
}

bool IsOffered(const Band& band, int32_t group, IARU::Region region) {
    // Compared as plain numbers, so an index that matches no group refuses every row and needs no
    // range check.
    if (static_cast<int32_t>(band.Group()) != group) {
        return false;
    }
    const IARU::Region own = band.IARURegion();
    // With no region chosen, 2m comes from the Africa row, 2,000,000 Hz wide, while 1.25m, 33cm
    // and CB-UHF have no such row and stay hidden.
    return own == IARU::Region::None || own == region ||
           (own == IARU::Region::Africa && region == IARU::Region::None);
}

}  // namespace band_table
