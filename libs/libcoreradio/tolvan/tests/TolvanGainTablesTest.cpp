// Gain tables: structure of the built-in tables, the TolvanF gain file, band choice,
// interpolation and the corrections. The built-in values are placeholders, so the reported
// gains are checked against the table rows, not against absolute figures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/TempHome.h"
#include "tolvan/src/quensa_apiService_tolvan_gaintables.h"

namespace {

namespace vt = veltrix::testing;

// Checks the gain tables from three sides: the stored rows, the file that can replace them for
// hardware version 4, and the gains computed from them. A table is a flat float array in which
// each row is a start frequency in MHz followed by one gain per LNA state, and rowsPerBand divides
// the rows into bands. CreateGainMappingTable prepares a tuner's index from the table in service
// and GetCurrentGainVals reads that index, so the index must be built before a query. A loaded
// file is state shared between tests, which GainFileTest releases on destruction.
TEST(GainTables, BuiltInTablesHaveTheirModelsStructureAndKnownRows) {
    struct Model {
        uint8_t hw;
        bool second;
        int32_t states;
        std::vector<int32_t> rows;
    };
    // Version 3 appears twice because its table depends on `second`: 13 bands without it, 11 with
    // it.
    const Model models[] = {
        {255, false, 10, {4, 3, 3, 3, 4, 3, 4, 4, 4, 8, 9}},
        {6, false, 10, {8, 4, 3, 3, 4, 3, 4, 4, 4, 8, 9, 3}},
        {2, false, 9, {5, 5, 6, 6, 6, 3, 3, 3, 11, 11, 4}},
        {3, false, 10, {7, 5, 3, 3, 4, 4, 4, 4, 4, 8, 9, 3, 6}},
        {3, true, 10, {7, 5, 3, 3, 4, 4, 4, 4, 4, 8, 9}},
        {4, false, 28, {6, 7, 7, 3, 3, 2, 4, 4, 4, 5, 4, 8, 9, 7}},
        {7, false, 28, {6, 7, 7, 3, 3, 2, 4, 4, 4, 5, 4, 8, 9, 10}},
        {5, false, 28, {6, 7, 7, 3, 3, 2, 4, 4, 4, 5, 4, 8, 9, 10}},
    };
    for (const Model& m : models) {
        const auto table = tolvan_GainTable(m.hw, m.second);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->lnaStates, m.states);
        EXPECT_EQ(table->rowsPerBand, m.rows);
        int32_t total = 0;
        for (int32_t n : m.rows) {
            total += n;
        }
        // A row is one frequency plus the gains. For version 255 the bands add up to 49 rows of 1
        // + 10 values, so 539 floats.
        EXPECT_EQ(table->rows.size(), size_t(total) * size_t(1 + m.states));
    }
    EXPECT_EQ(tolvan_GainTable(1), nullptr);

    const auto b = tolvan_GainTable(255);
    EXPECT_EQ(std::vector<float>(b->rows.begin(), b->rows.begin() + 11),
              (std::vector<float>{0.0f, 96.8f, 92.07f, 85.73f, 79.76f, 60.81f, 56.28f, 37.36f, 37.36f, 37.36f,
                                  37.36f}));
    const auto f = tolvan_GainTable(4);
    EXPECT_EQ(f->rows[1], 97.9f);
    EXPECT_EQ(f->rows[7], 76.2f);
    EXPECT_EQ(f->rows[1 + 18], 38.8f);
    // Rows of version 4 are 29 values wide, so this points at the last row's start frequency, and
    // last[28] is the gain of state 27.
    const float* last = f->rows.data() + f->rows.size() - 29;
    EXPECT_EQ(last[0], 2.0f);
    EXPECT_EQ(last[1], 40.3f);
    EXPECT_EQ(last[28], -30.6f);
}

// A gain file with `rows` rows per band and 28 gains per row, starting at 1 MHz steps.
struct GainFile {
    int bands = 14;
    std::vector<int> rows = std::vector<int>(14, 2);
    int groups = -1;  // -1: the sum
    int gainsInRow3 = 28;
    std::string firstKey = "num_freqs_per_band";
    bool repeatFrequency = false;
    bool nanGain = false;

    std::string Text() const {
        std::ostringstream s;
        s << firstKey << " " << bands << "\n";
        int sum = 0;
        // Stops at `bands`, so a file declaring 13 bands also lists 13 counts and 26 rows. It
        // agrees with itself and only the band count is wrong.
        for (int b = 0; b < bands && b < int(rows.size()); ++b) {
            s << rows[b] << " ";
            sum += rows[b];
        }
        s << "\ngain_value_groups " << (groups < 0 ? sum : groups) << "\n";
        for (int r = 0; r < sum; ++r) {
            const int gains = r == 3 ? gainsInRow3 : 28;
            // r % 2 gives 0.5 and 1.5 MHz in turn, which rises within each band when the bands
            // have two rows. repeatFrequency makes row 1 start at 0.5 as well, so the first band
            // has 0.5 twice.
            s << "start_freq " << (repeatFrequency && r == 1 ? 0 : r % 2) << ".5 gain_values " << gains;
            for (int k = 0; k < gains; ++k) {
                // Gains fall by 1 dB per state, from 80 at state 0 to 53 at state 27. nanGain
                // replaces a single value, state 5 of row 2.
                s << " " << (nanGain && r == 2 && k == 5 ? std::string("nan") : std::to_string(80 - k));
            }
            s << "\n";
        }
        return s.str();
    }
};

class GainFileTest : public ::testing::Test {
protected:
    // Runs even after a failed ASSERT, so the next test finds the built-in table in service again.
    ~GainFileTest() override { UninitialiseMappingTableFromFile(4); }
    int32_t Load(const GainFile& file) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it. Opening truncates, so nothing of the previous case
        // remains.
        std::ofstream(dir.File("tolvanf_gain_ini.txt")) << file.Text();
        return InitialiseMappingTableFromFile(dir.Path().string(), 4);
    }
    vt::TempDir dir;
};

TEST_F(GainFileTest, BadFilesAreRefusedAndTheBuiltInTableStays) {
    const auto builtIn = tolvan_GainTable(4);
    struct Case {
        const char* what;
        GainFile file;
        int32_t result;
    };
    std::vector<Case> cases;
    cases.push_back({"13 bands", GainFile{.bands = 13}, tolvan_GainFile_BandCount});
    cases.push_back({"27 gains", GainFile{.gainsInRow3 = 27}, tolvan_GainFile_GainCount});
    cases.push_back(
        {"key spelled differently", GainFile{.firstKey = "num_freq_per_band"}, tolvan_GainFile_WrongFormat});
    // The default file has 14 x 2 = 28 rows, so 29 is one more than the band counts add up to.
    cases.push_back({"group count", GainFile{.groups = 29}, tolvan_GainFile_GroupCount});
    GainFile oneRow;
    oneRow.rows[5] = 1;
    cases.push_back({"band of one row", oneRow, tolvan_GainFile_WrongFormat});
    cases.push_back(
        {"start frequency not rising", GainFile{.repeatFrequency = true}, tolvan_GainFile_WrongFormat});
    cases.push_back({"gain not a number", GainFile{.nanGain = true}, tolvan_GainFile_WrongFormat});
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.file), c.result) << c.what;
        // Compares the table pointers, not the contents: a refused file must leave the very same
        // table in service.
        EXPECT_EQ(tolvan_GainTable(4), builtIn) << c.what;
    }
    std::ofstream(dir.File("tolvanf_gain_ini.txt")) << "num_freqs_per_band 14 2 2";
    EXPECT_EQ(InitialiseMappingTableFromFile(dir.Path().string(), 4), tolvan_GainFile_WrongFormat);
    EXPECT_EQ(InitialiseMappingTableFromFile(dir.Path().string() + "/missing", 4),
              tolvan_GainFile_CannotOpen);
    // The directory still holds the truncated file, so getting NoGainFile and not WrongFormat
    // shows that the model is refused before the contents matter.
    EXPECT_EQ(InitialiseMappingTableFromFile(dir.Path().string(), 2), tolvan_GainFile_NoGainFile);
    EXPECT_EQ(UninitialiseMappingTableFromFile(255), tolvan_GainFile_NoGainFile);
    EXPECT_EQ(tolvan_GainTable(4), builtIn);
}

TEST_F(GainFileTest, ALoadedTableServesUntilReleasedAndOutlivesTheRelease) {
    const auto builtIn = tolvan_GainTable(4);
    ASSERT_EQ(Load(GainFile{}), tolvan_GainFile_Loaded);
    tolvan_GainBandIndexT index;
    // Built while the file's table is in service; an index made after the release would get the
    // built-in rows.
    ASSERT_EQ(CreateGainMappingTable(index, 4, 1), 0);
    EXPECT_NE(index.table, builtIn);
    // Band 13 has 7 rows in the built-in table and 2 in the file, so this count can only come from
    // the file.
    EXPECT_EQ(index.count[13], 2);
    EXPECT_EQ(UninitialiseMappingTableFromFile(4), 0);
    EXPECT_EQ(tolvan_GainTable(4), builtIn);
    // The tuner's index still reads the loaded rows: 80 dB at state 0 in the file.
    tolvan_GainQueryT q;
    q.hwVersion = 4;
    q.fSynthHz = 0.5e6;
    quensa_api_GainValuesT values{};
    ASSERT_EQ(GetCurrentGainVals(index, q, values), 0);
    EXPECT_FLOAT_EQ(values.highest, 80.0f - 3.5f);
}

// After the frequency in MHz come the AM port, a flag that leads to band 13 on version 4, and the
// tuner number. A start frequency belongs to the band it opens: 29.999 gives 2 and 30.0 gives 3.
// The result is -1 where no band fits.
TEST(GainTables, BandBoundariesBelongToTheUpperGroup) {
    EXPECT_EQ(tolvan_GainBand(255, 29.999, false, false, 1), 2);
    EXPECT_EQ(tolvan_GainBand(255, 30.0, false, false, 1), 3);
    EXPECT_EQ(tolvan_GainBand(6, 50.0, false, false, 1), 11);
    EXPECT_EQ(tolvan_GainBand(2, 2.0, false, false, 1), 0);
    EXPECT_EQ(tolvan_GainBand(4, 0.5, false, false, 1), 1);
    EXPECT_EQ(tolvan_GainBand(4, 1000.0, false, false, 1), 12);
    EXPECT_EQ(tolvan_GainBand(4, 1.0, false, true, 1), 13);
    EXPECT_EQ(tolvan_GainBand(2, 1.0, true, false, 1), 10);
    EXPECT_EQ(tolvan_GainBand(3, 1.0, true, false, 1), 11);
    EXPECT_EQ(tolvan_GainBand(3, 2.0, true, false, 1), 12);
    EXPECT_EQ(tolvan_GainBand(3, 30.0, true, false, 1), -1);
    EXPECT_EQ(tolvan_GainBand(3, 1.0, true, false, 2), -1);
}

TEST(GainTables, GainsInterpolateWithinABandAndExtrapolatePastItsLastRow) {
    tolvan_GainBandIndexT index;
    ASSERT_EQ(CreateGainMappingTable(index, 255, 1), 0);
    const float* rows = index.first[10];  // from 1000 MHz
    const int32_t n = index.count[10];
    // Rows are 11 values wide here, so state 3 of row 1 is element 1 * 11 + 1 + 3 = 15.
    const auto at = [&](int row, int state) { return double(rows[row * 11 + 1 + state]); };
    const auto freq = [&](int row) { return double(rows[row * 11]); };
    tolvan_GainQueryT q;
    q.hwVersion = 255;
    q.lnaState = 3;
    q.ifGrInUse = 40;
    q.minGr = 20;
    quensa_api_GainValuesT v{};
    // Half-way between the first two rows.
    q.fSynthHz = (freq(0) + freq(1)) / 2 * 1e6;
    ASSERT_EQ(GetCurrentGainVals(index, q, v), 0);
    // Each result has its own state and reduction: current uses state 3 and 40 dB, highest state 0
    // and minGr, lowest the last state and 59 dB. The 3.5 dB offset is common to all three.
    EXPECT_NEAR(v.current, (at(0, 3) + at(1, 3)) / 2 - 3.5 - 40, 1e-3);
    EXPECT_NEAR(v.highest, (at(0, 0) + at(1, 0)) / 2 - 3.5 - 20, 1e-3);
    EXPECT_NEAR(v.lowest, (at(0, 9) + at(1, 9)) / 2 - 3.5 - 59, 1e-3);
    // Beyond the last row: the line through the last two rows.
    q.fSynthHz = (freq(n - 1) + 0.5 * (freq(n - 1) - freq(n - 2))) * 1e6;
    ASSERT_EQ(GetCurrentGainVals(index, q, v), 0);
    EXPECT_NEAR(v.current, at(n - 1, 3) + 0.5 * (at(n - 1, 3) - at(n - 2, 3)) - 3.5 - 40, 1e-3);
}

TEST(GainTables, OffsetsFollowBandwidthIfAndTheDownConverter) {
    tolvan_GainBandIndexT index;
    ASSERT_EQ(CreateGainMappingTable(index, 255, 1), 0);
    tolvan_GainQueryT q;
    q.hwVersion = 255;
    q.fSynthHz = 100e6 + 2.048e6;
    q.lowIfHz = 2.048e6;
    quensa_api_GainValuesT plain{}, v{};
    ASSERT_EQ(GetCurrentGainVals(index, q, plain), 0);
    q.bwType = 8000;
    q.ifType = 2048;
    q.downConvertEnabled = true;
    ASSERT_EQ(GetCurrentGainVals(index, q, v), 0);
    // The difference cancels the table gain, so no row value is needed: the offset goes from -3.5
    // to -21 dB, a change of -17.5.
    EXPECT_NEAR(v.current - plain.current, -21.0 - -3.5, 1e-4);
}

// The flag picks one of two curves, which differ at 177.5 MHz and agree at 330 MHz. The calls
// 0.0001 MHz past 330 and 600 would show a jump where one piece of a curve hands over to the next.
TEST(GainTables, DabNotchCorrectionIsContinuousAndStaysOnItsCurve) {
    EXPECT_NEAR(tolvan_DabNotchCorrection(330.0, false), 1.7, 1e-9);
    EXPECT_NEAR(tolvan_DabNotchCorrection(330.0, true), 1.7, 1e-9);
    EXPECT_NEAR(tolvan_DabNotchCorrection(330.0001, true), 1.7, 1e-5);
    EXPECT_NEAR(tolvan_DabNotchCorrection(600.0, false), 0.4, 1e-9);
    EXPECT_NEAR(tolvan_DabNotchCorrection(600.0001, false), 0.4, 1e-5);
    // Half-way between the points of 175 and 180 MHz.
    EXPECT_NEAR(tolvan_DabNotchCorrection(177.5, true), (46.9 + 52.3) / 2, 1e-9);
    EXPECT_NEAR(tolvan_DabNotchCorrection(177.5, false), (32.4 + 31.8) / 2, 1e-9);

    // Applied only while the notch bit is clear.
    tolvan_GainBandIndexT index;
    ASSERT_EQ(CreateGainMappingTable(index, 4, 1), 0);
    tolvan_GainQueryT q;
    q.hwVersion = 4;
    q.fSynthHz = 177.5e6;
    quensa_api_GainValuesT off{}, on{};
    ASSERT_EQ(GetCurrentGainVals(index, q, off), 0);
    q.dabNotchBitClear = true;
    ASSERT_EQ(GetCurrentGainVals(index, q, on), 0);
    // The correction is a loss and lowers the gain, here by 49.6 dB. That is the value of the
    // curve with the flag set, so version 4 uses that one.
    EXPECT_NEAR(off.current - on.current, (46.9 + 52.3) / 2, 1e-3);
}

TEST(GainTables, TolvanEHasNoAmPortOnTunerBAndLeavesTheValues) {
    tolvan_GainBandIndexT index;
    ASSERT_EQ(CreateGainMappingTable(index, 3, 1), 0);
    EXPECT_EQ(index.bands, 13);
    tolvan_GainQueryT q;
    q.hwVersion = 3;
    q.amPortSelected = true;
    q.fSynthHz = 40e6;
    // Distinct start values reveal a write by the refused query; 40 MHz lies above the AM port's
    // bands.
    quensa_api_GainValuesT v{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(GetCurrentGainVals(index, q, v), 1);
    EXPECT_EQ(v.current, 1.0f);
    q.fSynthHz = 1e6;
    EXPECT_EQ(GetCurrentGainVals(index, q, v), 0);
    tolvan_GainBandIndexT unknown;
    // Version 1 has no table, so creation fails with 1. A query on such an index must also report
    // 1 and not read through it.
    EXPECT_EQ(CreateGainMappingTable(unknown, 1, 1), 1);
    EXPECT_EQ(GetCurrentGainVals(unknown, q, v), 1);
}

}  // namespace
