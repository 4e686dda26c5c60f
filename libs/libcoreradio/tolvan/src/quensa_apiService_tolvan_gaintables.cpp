/*
 * Answers what gain a tuner has now and the highest and lowest it can reach.
 * CreateGainMappingTable picks the model's table and notes where each band's rows start.
 * GetCurrentGainVals then finds the band with tolvan_GainBand, interpolates between two of its
 * rows and applies the bandwidth, IF, notch and antenna terms. Built-in tables are made once, on
 * first use; a table read from a gain file sits in a mutex-guarded pointer and takes precedence
 * for kTolvanF. An index holds a reference to its table, so loading or releasing a file changes a
 * tuner's gains only when its index is created again.
 */
#include "tolvan/src/quensa_apiService_tolvan_gaintables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <mutex>
#include <new>
#include <utility>

#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

constexpr uint8_t kTolvanB = 255, kTolvanC = 6, kTolvanD = 2, kTolvanE = 3, kTolvanF = 4, kTolvanN = 5,
                  kTolvanG = 7;

// These three versions share the 14-band layout of kSpansF. For them tolvan_GainBand returns its
// step unmapped, HDR has a band of its own and the notch correction uses curve B.
bool IsFFamily(uint8_t hw) {
    return hw == kTolvanF || hw == kTolvanN || hw == kTolvanG;
}

// The frequency span (MHz) that each band of a model covers, in band order.
using Span = std::pair<double, double>;
// The position in this list is the group number that tolvan_GainBand returns, so entries can't be
// reordered without changing its maps.
const std::vector<Span> kSpansB = {{0, 2},     {2, 12},    {12, 30},   {30, 60},    {60, 120},   {120, 250},
                                   {250, 300}, {300, 380}, {380, 420}, {420, 1000}, {1000, 2000}};
// Bands 0 to 12 follow the steps of tolvan_GainBand one to one. The last entry, {0, 2}, overlaps
// the first two on purpose: it is band 13, reached only in HDR mode.
const std::vector<Span> kSpansF = {{0, 0.5},   {0.5, 2},    {2, 12},      {12, 30},   {30, 50},
                                   {50, 60},   {60, 120},   {120, 250},   {250, 300}, {300, 380},
                                   {380, 420}, {420, 1000}, {1000, 2000}, {0, 2}};

// The 50 to 60 MHz band stands at the end, as band 11, because the map for this model sends step 5
// there. The order is therefore not ascending.
std::vector<Span> SpansC() {
    std::vector<Span> s = {{0, 2},     {2, 12},    {12, 30},   {30, 50},    {60, 120},    {120, 250},
                           {250, 300}, {300, 380}, {380, 420}, {420, 1000}, {1000, 2000}, {50, 60}};
    return s;
}
// The last span, {0, 30}, is band 10, which tolvan_GainBand returns for the AM port at any
// frequency. The ten before it serve the other inputs.
std::vector<Span> SpansD() {
    return {{0, 12},    {12, 30},   {30, 60},    {60, 120},    {120, 250}, {250, 300},
            {300, 380}, {380, 420}, {420, 1000}, {1000, 2000}, {0, 30}};
}
// The two spans added to the common eleven become bands 11 and 12, the AM port below 2 MHz and
// from 2 to 30 MHz. Tuner B has no such port and uses kSpansB as it is.
std::vector<Span> SpansEA() {
    std::vector<Span> s = kSpansB;
    s.push_back({0, 2});
    s.push_back({2, 30});
    return s;
}

// PLACEHOLDER VALUES: the measured gains are not available. Every row here is made up, smooth
// in frequency and falling with the LNA state, except the rows that Fill() overwrites below
// with the known figures. Reported gains are therefore not calibrated.
tolvan_GainTableT Placeholder(int32_t lnaStates, const std::vector<int32_t>& rowsPerBand,
                              const std::vector<Span>& spans) {
    tolvan_GainTableT t;
    t.lnaStates = lnaStates;
    t.rowsPerBand = rowsPerBand;
    for (size_t g = 0; g < rowsPerBand.size(); ++g) {
        const int32_t n = rowsPerBand[g];
        for (int32_t r = 0; r < n; ++r) {
            // Rows are spread evenly with the first and last on the band's edges: three rows over
            // {2, 12} start at 2, 7 and 12 MHz. A band needs at least two rows, or n - 1 is zero.
            const double f = spans[g].first + (spans[g].second - spans[g].first) * r / (n - 1);
            t.rows.push_back(static_cast<float>(f));
            const double top = 96.0 - 8.0 * std::log10(1.0 + f);
            for (int32_t s = 0; s < lnaStates; ++s) {
                // State 0 gets the full gain and the last state 60 dB less: at 0 MHz with 10
                // states the row runs from 96 down to 36. This too needs at least two states.
                t.rows.push_back(static_cast<float>(top - 60.0 * s / (lnaStates - 1)));
            }
        }
    }
    return t;
}

// Known states given, the rest linear from the last known one to `to` at state `toState`, then
// flat.
void FillRow(float* row, int32_t lnaStates, std::initializer_list<float> known, float to, int32_t toState) {
    int32_t s = 0;
    for (float v : known) {
        row[1 + s++] = v;
    }
    // Float 0 of a row is its frequency, so state s lives at row[1 + s]. With s now one past the
    // last known state, row[s] is that state's gain. At least one known value is required, or this
    // would read the frequency.
    const float from = row[s];
    const int32_t fromState = s - 1;
    for (; s < lnaStates; ++s) {
        row[1 + s] =
            s >= toState ? to : from + (to - from) * float(s - fromState) / float(toState - fromState);
    }
}

// One shared table for each built-in variant. TolvanE needs two, since its tuner A has AM-port
// bands that tuner B lacks.
struct BuiltIn {
    std::shared_ptr<const tolvan_GainTableT> b, c, d, eA, eB, f, g;
};

// The function-local static is built by the first caller, and the language makes other threads
// wait for it. After that the tables are const, so reading them needs no lock.
const BuiltIn& BuiltInTables() {
    static const BuiltIn tables = [] {
        BuiltIn t;
        // Row counts pair with the spans by index, and Placeholder reads spans[g] for each count.
        // Both lists must therefore stay equally long, here eleven.
        tolvan_GainTableT b = Placeholder(10, {4, 3, 3, 3, 4, 3, 4, 4, 4, 8, 9}, kSpansB);
        FillRow(b.rows.data(), 10, {96.8f, 92.07f, 85.73f, 79.76f, 60.81f, 56.28f, 37.36f}, 37.36f, 6);
        t.b = std::make_shared<tolvan_GainTableT>(std::move(b));
        t.c = std::make_shared<tolvan_GainTableT>(
            Placeholder(10, {8, 4, 3, 3, 4, 3, 4, 4, 4, 8, 9, 3}, SpansC()));
        t.d = std::make_shared<tolvan_GainTableT>(
            Placeholder(9, {5, 5, 6, 6, 6, 3, 3, 3, 11, 11, 4}, SpansD()));
        t.eA = std::make_shared<tolvan_GainTableT>(
            Placeholder(10, {7, 5, 3, 3, 4, 4, 4, 4, 4, 8, 9, 3, 6}, SpansEA()));
        t.eB =
            std::make_shared<tolvan_GainTableT>(Placeholder(10, {7, 5, 3, 3, 4, 4, 4, 4, 4, 8, 9}, kSpansB));
        tolvan_GainTableT f = Placeholder(28, {6, 7, 7, 3, 3, 2, 4, 4, 4, 5, 4, 8, 9, 7}, kSpansF);
        FillRow(f.rows.data(), 28, {97.9f, 94.9f, 92.0f, 88.7f, 87.0f, 84.1f, 76.2f}, 38.8f, 18);
        // A row is 29 floats, one frequency and 28 gains, so this addresses the table's last row:
        // the 2 MHz end of the HDR band.
        FillRow(f.rows.data() + f.rows.size() - 29, 28, {40.3f, 37.1f, 34.2f}, -30.6f, 27);
        t.f = std::make_shared<tolvan_GainTableT>(std::move(f));
        t.g = std::make_shared<tolvan_GainTableT>(
            Placeholder(28, {6, 7, 7, 3, 3, 2, 4, 4, 4, 5, 4, 8, 9, 10}, kSpansF));
        return t;
    }();
    return tables;
}

// The TolvanF pair: the built-in table or one loaded from a gain file, for the whole process.
std::mutex g_loadedGuard;
// Null means no gain file is in force. It is read, set and reset only while g_loadedGuard is held.
std::shared_ptr<const tolvan_GainTableT> g_loadedF;

// The whole token must be a number in range: "12x" stops before the end and is refused, as is an
// empty token.
bool ParseInt(const std::string& token, int64_t& value) {
    const char* end = token.data() + token.size();
    auto [p, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && p == end;
}

bool ParseFloat(const std::string& token, float& value) {
    // On an empty string strtof stops at the start, which is also the end, so the check below
    // would accept it as 0.
    if (token.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    // The finite test turns away "nan" and "inf", which strtof accepts, and numbers too large for
    // a float. Without it a NaN could spread into the reported gains.
    return end == token.c_str() + token.size() && std::isfinite(value);
}

// Reads the gain file as words separated by white space, so line breaks and indentation carry no
// meaning. A word that fails its test has already been consumed; there is no stepping back, and
// ReadGainFile gives up at the first failure.
class Tokens {
public:
    explicit Tokens(std::istream& in) : _in(in) {}
    // The width caps a word at 256 characters, so a file without white space can't fill memory.
    // Extraction resets the width, which is why it is set on each call.
    bool next(std::string& token) { return static_cast<bool>(_in >> std::setw(256) >> token); }
    bool key(const char* name) {
        std::string token;
        return next(token) && token == name;
    }
    bool integer(int64_t& v) {
        std::string token;
        return next(token) && ParseInt(token, v);
    }
    bool real(float& v) {
        std::string token;
        return next(token) && ParseFloat(token, v);
    }

private:
    std::istream& _in;
};

// A table larger than this is not a gain table.
constexpr int64_t kMaxRows = 4096;

// Expects num_freqs_per_band, 14 and the 14 row counts, then gain_value_groups and their sum. Each
// row follows as start_freq, a frequency, gain_values, 28 and the 28 gains. On failure t may be
// partly filled and must be discarded; text after the last row is not looked at.
int32_t ReadGainFile(std::istream& in, tolvan_GainTableT& t) {
    Tokens tokens(in);
    int64_t bands = 0;
    if (!tokens.key("num_freqs_per_band") || !tokens.integer(bands)) {
        return tolvan_GainFile_WrongFormat;
    }
    if (bands != 14) {
        return tolvan_GainFile_BandCount;
    }
    int64_t sum = 0;
    for (int g = 0; g < 14; ++g) {
        int64_t rows = 0;
        // Interpolation needs two rows in every band.
        if (!tokens.integer(rows) || rows < 2 || rows > kMaxRows) {
            return tolvan_GainFile_WrongFormat;
        }
        t.rowsPerBand.push_back(static_cast<int32_t>(rows));
        sum += rows;
    }
    int64_t groups = 0;
    if (!tokens.key("gain_value_groups") || !tokens.integer(groups)) {
        return tolvan_GainFile_WrongFormat;
    }
    if (groups != sum) {
        return tolvan_GainFile_GroupCount;
    }
    t.lnaStates = 28;
    // Sizing everything before the rows are read keeps the row pointers below valid. The limits
    // above bound it to 14 * 4096 rows.
    t.rows.assign(static_cast<size_t>(sum) * 29, 0.0f);
    size_t row = 0;
    for (int32_t g = 0; g < 14; ++g) {
        for (int32_t r = 0; r < t.rowsPerBand[g]; ++r, ++row) {
            float* values = t.rows.data() + row * 29;
            int64_t count = 0;
            if (!tokens.key("start_freq") || !tokens.real(values[0]) || !tokens.key("gain_values") ||
                !tokens.integer(count)) {
                return tolvan_GainFile_WrongFormat;
            }
            if (count != 28) {
                return tolvan_GainFile_GainCount;
            }
            for (int s = 1; s <= 28; ++s) {
                if (!tokens.real(values[s])) {
                    return tolvan_GainFile_WrongFormat;
                }
            }
            // Equal start frequencies would divide by zero in the interpolation.
            if (r > 0 && !(values[0] > values[-29])) {
                return tolvan_GainFile_WrongFormat;
            }
        }
    }
    return tolvan_GainFile_Loaded;
}

}  // namespace

std::shared_ptr<const tolvan_GainTableT> tolvan_GainTable(uint8_t hwVersion, bool second) {
    const BuiltIn& t = BuiltInTables();
    switch (hwVersion) {
        case kTolvanB:
            return t.b;
        case kTolvanC:
            return t.c;
        case kTolvanD:
            return t.d;
        case kTolvanE:
            return second ? t.eB : t.eA;
        case kTolvanF: {
            // The lock covers the copy of the shared pointer. The caller then owns a reference and
            // can read the rows unlocked, even if another thread replaces the table.
            std::lock_guard lock(g_loadedGuard);
            return g_loadedF != nullptr ? g_loadedF : t.f;
        }
        case kTolvanG:
        case kTolvanN:
            return t.g;
        default:
            return nullptr;
    }
}

// The file is read into a fresh table that is published only when complete, so a missing or
// malformed file leaves the table in force as it was.
int32_t InitialiseMappingTableFromFile(const std::string& dir, uint8_t hwVersion) {
    if (!IsFFamily(hwVersion)) {
        return tolvan_GainFile_NoGainFile;
    }
    const std::string path = dir + "/tolvanf_gain_ini.txt";
    if (path.size() > 255) {
        return tolvan_GainFile_CannotOpen;
    }
    std::ifstream in(path);
    if (!in) {
        return tolvan_GainFile_CannotOpen;
    }
    try {
        auto table = std::make_shared<tolvan_GainTableT>();
        const int32_t result = ReadGainFile(in, *table);
        if (result != tolvan_GainFile_Loaded) {
            return result;
        }
        // Taken only now, so that slow file reading never holds up a thread asking for a table.
        std::lock_guard lock(g_loadedGuard);
        g_loadedF = std::move(table);
    } catch (const std::bad_alloc&) {
        return tolvan_GainFile_OutOfMemory;
    }
    return tolvan_GainFile_Loaded;
}

// Returns TolvanF to its built-in table. Calling it with no file loaded does no harm and also
// returns 0.
int32_t UninitialiseMappingTableFromFile(uint8_t hwVersion) {
    if (!IsFFamily(hwVersion)) {
        return tolvan_GainFile_NoGainFile;
    }
    std::lock_guard lock(g_loadedGuard);
    g_loadedF.reset();
    return 0;
}

int32_t CreateGainMappingTable(tolvan_GainBandIndexT& index, uint8_t hwVersion, uint32_t tuner) {
    std::shared_ptr<const tolvan_GainTableT> table = tolvan_GainTable(hwVersion, tuner == 2);
    if (table == nullptr) {
        return 1;
    }
    index = {};
    index.table = table;
    index.bands = static_cast<int32_t>(std::min<size_t>(table->rowsPerBand.size(), index.count.size()));
    size_t row = 0;
    for (int32_t g = 0; g < index.bands; ++g) {
        index.count[g] = table->rowsPerBand[g];
        // Bands lie end to end, so a band starts after the rows of those before it. With counts 4,
        // 3, 3 and 11 floats per row, band 2 starts at row 7, float 77. The pointers stay valid
        // because the table is const and index.table holds it.
        index.first[g] = table->rows.data() + row * table->rowFloats();
        row += static_cast<size_t>(table->rowsPerBand[g]);
    }
    return 0;
}

// Turns a frequency into a position in the model's span list. The AM port and HDR have bands of
// their own and are settled first; otherwise the count of lower bounds reached gives a step, which
// a per-model map turns into a band.
int32_t tolvan_GainBand(uint8_t hwVersion, double f, bool amPort, bool hdr, uint32_t tuner) {
    if (amPort) {
        if (hwVersion == kTolvanD) {
            return 10;
        }
        if (tuner == 2 || f >= 30.0) {
            return -1;
        }
        return f < 2.0 ? 11 : 12;
    }
    const bool fFamily = IsFFamily(hwVersion);
    if (fFamily && hdr) {
        return 13;
    }
    // Lower bounds of the groups; a bound belongs to the upper group.
    static constexpr double bounds[] = {0.5, 2, 12, 30, 50, 60, 120, 250, 300, 380, 420, 1000};
    int32_t step = 0;
    while (step < 12 && f >= bounds[step]) {
        ++step;
    }
    // step: 0 below 0.5 MHz ... 12 from 1000 MHz.
    if (fFamily) {
        return step;
    }
    // Models with fewer bands repeat an entry where they merge steps. At 55 MHz the step is 5:
    // this map gives band 3 (30 to 60 MHz), the next gives 11 (50 to 60 MHz), the third gives 2.
    static constexpr int32_t b[] = {0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10};
    static constexpr int32_t c[] = {0, 0, 1, 2, 3, 11, 4, 5, 6, 7, 8, 9, 10};
    static constexpr int32_t d[] = {0, 0, 0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    switch (hwVersion) {
        case kTolvanC:
            return c[step];
        case kTolvanD:
            return d[step];
        default:
            return b[step];
    }
}

// The curve has a point every 5 MHz: indexes 0 to 30 are shared, 31 to 47 (155 to 235 MHz) depend
// on curveB, and 48 to 66 are shared again. Two straight lines continue it above 330 MHz, meeting
// at 0.4 dB at 600 MHz and reaching zero at 2000 MHz.
double tolvan_DabNotchCorrection(double f, bool curveB) {
    static constexpr double common0[31] = {
        0,   0.025, 0.05, 0.075, 0.1, 0.125, 0.15, 0.175, 0.2, 0.225, 0.25, 0.275, 0.3,  0.325, 0.35, 0.375,
        0.4, 0.475, 0.55, 0.625, 0.7, 0.875, 1.05, 1.225, 1.4, 1.92,  2.44, 2.96,  3.48, 4.0,   6.8};
    static constexpr double curveA[17] = {13.35, 19.9, 26.45, 33.0, 32.4, 31.8,   31.4,  31.0,  30.5,
                                          30.0,  30.1, 30.2,  31.5, 32.8, 27.275, 21.75, 16.225};
    static constexpr double curveBv[17] = {15.475, 24.15, 32.825, 41.5,  46.9, 52.3,   58.0,  63.7,  59.4,
                                           55.1,   54.8,  54.5,   49.95, 45.4, 36.725, 28.05, 19.375};
    static constexpr double common48[19] = {10.7, 9.94,  9.18, 8.42,  7.66, 6.9,   6.14, 5.38,  4.62, 3.86,
                                            3.1,  2.925, 2.75, 2.575, 2.4,  2.225, 2.05, 1.875, 1.7};
    const auto c = [&](int k) {
        if (k <= 30) {
            return common0[k];
        }
        if (k <= 47) {
            return curveB ? curveBv[k - 31] : curveA[k - 31];
        }
        return common48[k - 48];
    };
    if (f > 600.0) {
        return 0.4 - (f - 600.0) / 3500.0;
    }
    if (f > 330.0) {
        return 1.7 - (f - 330.0) * 0.004814814814814814;
    }
    // 330 MHz itself falls on the curve's last point: k stops at 65 so k + 1 stays on the curve.
    const int k = std::clamp(static_cast<int>(std::floor(f / 5.0)), 0, 65);
    // At 172 MHz k is 34, so curve A goes from 33.0 to 32.4 over 5 MHz and yields 33.0 - 0.12 * 2
    // = 32.76 dB.
    return c(k) + (c(k + 1) - c(k)) / 5.0 * (f - 5.0 * k);
}

int32_t GetCurrentGainVals(const tolvan_GainBandIndexT& index, const tolvan_GainQueryT& q,
                           quensa_api_GainValuesT& values, quensa_apiService_tolvan_log* log) {
    if (index.table == nullptr) {
        return 1;
    }
    const uint8_t hw = q.hwVersion;
    const bool fFamily = IsFFamily(hw);
    const bool amBand = q.bandType == 0 || q.bandType == 3;
    const bool am = amBand && q.amPortSelected && (hw == kTolvanD || (hw == kTolvanE && q.tuner == 1));
    const bool hdr = fFamily && q.hdr && !am;
    double f;
    double offset;
    int32_t ifGr = q.ifGrInUse;
    int32_t minGr = q.minGr;
    int32_t floorGr = 59;
    if (hdr) {
        f = q.frfHz / 1e6;
        offset = -3.5;
        // HDR leaves no IF gain reduction in the result, so the current, highest and lowest gains
        // differ only by LNA state.
        ifGr = minGr = floorGr = 0;
        if (log != nullptr) {
            log->log(1, "GetCurrentGainVals",
                     "hwVer=%d freq=%.2f lnaState=%d, amPort1En=%d, apiDownConvert=%d", hw, f, q.lnaState,
                     int(am), int(q.downConvertEnabled));
        }
    } else {
        f = (q.fSynthHz - q.lowIfHz - q.loOffsetHz) / 1e6;
        switch (q.bwType) {
            case 5000:
                offset = -11.0;
                break;
            case 6000:
                offset = -12.5;
                break;
            case 7000:
                offset = -13.5;
                break;
            case 8000:
                offset = -15.0;
                break;
            default:
                offset = -3.5;
                break;
        }
        if (q.ifType == 450 || q.ifType == 1620 || q.ifType == 2048) {
            offset -= 3.0;
        }
        if (log != nullptr) {
            log->log(1, "GetCurrentGainVals",
                     "hwVer=%d freq=%.2f bw=%d if=%d, bbGr=%d, lnaState=%d, minGr=%d, amPort1En=%d, "
                     "apiDownConvert=%d",
                     hw, f, int(q.bwType), q.ifType, q.ifGrInUse, q.lnaState, q.minGr, int(am),
                     int(q.downConvertEnabled));
        }
    }
    if (q.downConvertEnabled) {
        offset -= 3.0;
    }
    const int32_t group = tolvan_GainBand(hw, f, am, hdr, q.tuner);
    if (group < 0) {
        if (log != nullptr) {
            log->log(
                1, "GetCurrentGainVals",
                "hwVer=%d amPort1En=%d freq=%.2f: ERROR - there is no HiZ port on Tuner2 or freq too high",
                hw, int(am), f);
        }
        return 1;
    }
    // Rejects an index whose table lacks the band, such as a tuner-B table asked for an AM-port
    // band, and a band too short to interpolate.
    if (group >= index.bands || index.count[group] < 2) {
        return 1;
    }
    const int32_t stride = index.table->rowFloats();
    const int32_t states = index.table->lnaStates;
    const float* rows = index.first[group];
    const int32_t n = index.count[group];
    int32_t i = 0;
    // Stops at the last row not above f, but no later than the second to last, so r1 stays inside
    // the band. With rows at 30, 45 and 60 MHz, 50 MHz selects 45 and 60 and a ratio of one third.
    // A frequency outside the rows is extrapolated from the nearest pair.
    while (i + 1 < n - 1 && !(rows[(i + 1) * stride] > f)) {
        ++i;
    }
    const float* r0 = rows + i * stride;
    const float* r1 = r0 + stride;
    const double ratio = (f - r0[0]) / (double(r1[0]) - r0[0]);
    const auto gain = [&](int32_t s) { return r0[1 + s] + (double(r1[1 + s]) - r0[1 + s]) * ratio; };
    // An LNA state beyond the row would read the next row's frequency.
    const int32_t state = std::clamp(q.lnaState, 0, states - 1);
    const double currNoBb = gain(state) + offset;
    double curr = currNoBb - ifGr;
    // The highest gain pairs LNA state 0 with the smallest IF reduction, the lowest pairs the last
    // state with a reduction of 59 dB. Offset is in all three figures, so they stay comparable.
    double max = gain(0) + offset - minGr;
    double min = gain(states - 1) + offset - floorGr;
    double corr = 0.0;
    const bool notchModel = hw == kTolvanB || hw == kTolvanC || hw == kTolvanE || fFamily;
    // The GPIO code clears the DAB-notch bit when the notch is enabled, so a clear bit means its
    // loss has to be taken off. All three figures drop equally.
    if (notchModel && q.dabNotchBitClear && !hdr) {
        corr = tolvan_DabNotchCorrection(f, fFamily);
        if (log != nullptr) {
            log->log(1, "GetCurrentGainVals", "%smax=%.2f min=%.2f curr=%.2f before correction factor %.3f",
                     hw == kTolvanB || hw == kTolvanC ? "DAB notch correction: " : "", max, min, curr, corr);
        }
        curr -= corr;
        max -= corr;
        min -= corr;
    }
    if (fFamily && q.antennaSel == 2 && f > 30.0 && !hdr) {
        // Above 30 MHz this is always negative, about -1.04 dB at 100 MHz, so adding it lowers the
        // gains.
        const double antennaC = 0.275 - 0.0131 * f;
        if (log != nullptr) {
            log->log(1, "GetCurrentGainVals",
                     "Antenna C correction: max=%.2f min=%.2f curr=%.2f before correction factor %.3f", max,
                     min, curr, antennaC);
        }
        curr += antennaC;
        max += antennaC;
        min += antennaC;
    }
    values.current = static_cast<float>(curr);
    values.highest = static_cast<float>(max);
    values.lowest = static_cast<float>(min);
    if (log != nullptr) {
        // gainState is the requested LNA state, while gain0 and gain1 come from the clamped one.
        // curr_no_bb leaves out the IF reduction and both corrections.
        log->log(1, "GetCurrentGainVals",
                 "hwVer=%d freq=%.2f group=%d gainState=%d, corr=%.2f, freq0=%.2f freq1=%.2f gain0=%.2f "
                 "gain1=%.2f: "
                 "curr_no_bb=%.2f max=%.2f min=%.2f curr=%.2f ",
                 hw, f, group, q.lnaState, corr, double(r0[0]), double(r1[0]), double(r0[1 + state]),
                 double(r1[1 + state]), currNoBb, max, min, curr);
    }
    return 0;
}
