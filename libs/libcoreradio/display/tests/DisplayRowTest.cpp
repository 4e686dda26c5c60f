#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "display/CoreRadioDeviceFftBase.h"
#include "display/CoreRadioFftWindow.h"

namespace {

// The line post-processing on its own: rows of levels handed in directly.
class RowMaker : public CoreRadioDeviceFftBase {
public:
    using CoreRadioDeviceFftBase::CoreRadioDeviceFftBase;
    using CoreRadioDeviceFftBase::Process;
    void OnIqReady(complex_t*, unsigned int) override {}
    void OnFftReady(float*, unsigned int) override {}
};

struct Row {
    unsigned long id = 0;
    std::vector<unsigned char> bytes;
};

// A row of n levels at -150 dB with one bin raised to -30 dB.
std::vector<float> Peak(uint32_t n, uint32_t bin) {
    std::vector<float> levels(n, -150.0f);
    levels.at(bin) = -30.0f;
    return levels;
}

std::vector<uint32_t> HighBytes(const std::vector<unsigned char>& row) {
    std::vector<uint32_t> high;
    for (uint32_t i = 0; i < row.size(); ++i) {
        if (row[i] > 128) {
            high.push_back(i);
        }
    }
    return high;
}

std::vector<unsigned char> Map(const std::vector<float>& levels, uint32_t width, float zoom = 1.0f,
                               int64_t offset = 0, double rate = 2e6, int bottom = -136, int top = -24) {
    std::vector<unsigned char> row(width, 0xAA);
    CoreRadioDeviceFftBase::MapLevels(levels.data(), static_cast<uint32_t>(levels.size()), rate, zoom, offset,
                                      bottom, top, row.data(), width);
    return row;
}

TEST(DisplayRow, LevelsScaleFromBottomToTop) {
    struct Case {
        float level;
        int bottom;
        int top;
        unsigned char byte;
    };
    const Case cases[] = {
        {-136.0f, -136, -24, 0},
        {-200.0f, -136, -24, 0},
        {-24.0f, -136, -24, 255},
        {0.0f, -136, -24, 255},
        {-80.0f, -136, -24, 127},
        {-80.0f, -120, -40, 127},
        {-30.0f, -71, -30, 254},
        {-29.0f, -71, -30, 254},
        {-10.0f, -20, 0, 127},
        {std::nanf(""), -20, 0, 0},
        {5.0f, 0, 0, 255},
        {-5.0f, 0, 0, 0},
        {1e30f, INT_MIN, INT_MAX, 255},
        {0.0f, INT_MIN, INT_MAX, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreRadioDeviceFftBase::LevelToByte(c.level, c.bottom, c.top), c.byte)
            << c.level << " in [" << c.bottom << ", " << c.top << "]";
    }
}

// With more bins than bytes each byte shows the highest of the bins under it: at N = 1024 and
// W = 256, byte i covers bins 4i-2 ... 4i+1, and the first byte's bins below zero read the last
// bin (so bin 1022 shows in no byte at all). With more bytes than bins each byte shows the nearest
// bin.
TEST(DisplayRow, BytesTakeTheHighestBinUnderThemOrTheNearest) {
    struct Case {
        uint32_t width;
        uint32_t bin;
        std::vector<uint32_t> high;
    };
    const std::vector<Case> cases = {
        {256, 401, {100}},  {256, 402, {101}},    {256, 398, {100}}, {256, 1023, {0}},   {256, 1022, {}},
        {256, 1021, {255}}, {2048, 10, {19, 20}}, {1024, 0, {0}},    {1024, 700, {700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HighBytes(Map(Peak(1024, c.bin), c.width)), c.high) << "W=" << c.width << " bin " << c.bin;
    }
}

// A tone lands on the pixel where the visible band (1/zoom of the row, centred, moved by the pan)
// puts it, for a table of widths, zooms and pans.
TEST(DisplayRow, ATonePeakLandsOnTheExpectedPixel) {
    constexpr uint32_t kBins = 4096;
    constexpr double kRate = 2'048'000.0;  // 500 Hz per bin
    struct Case {
        uint32_t width;
        float zoom;
        int64_t pan;
        double toneHz;
    };
    const Case cases[] = {
        {256, 1.0f, 0, 100'000.0},         {1000, 1.0f, 0, -777'000.0},     {4096, 1.0f, 0, 3'000.0},
        {8192, 1.0f, 0, 250'000.0},        {640, 2.0f, 0, 400'000.0},       {640, 2.0f, 300'000, 700'000.0},
        {300, 8.0f, -200'000, -250'000.0}, {1920, 16.0f, 50'000, 80'000.0}, {128, 3.0f, -100'000, 0.0},
        {4096, 4.0f, 256'000, 300'000.0},
    };
    for (const Case& c : cases) {
        const auto bin = static_cast<uint32_t>(std::lround(c.toneHz / (kRate / kBins) + kBins / 2));
        const auto row = Map(Peak(kBins, bin), c.width, c.zoom, c.pan, kRate);
        // Visible band: [pan - rate / (2 zoom), pan + rate / (2 zoom)).
        const double low = c.pan - kRate / (2.0 * c.zoom);
        const double pixel = (c.toneHz - low) / (kRate / c.zoom) * c.width;
        const auto high = HighBytes(row);
        ASSERT_FALSE(high.empty()) << "W=" << c.width << " zoom " << c.zoom;
        // When a bin spreads over several bytes, they all show it: with fewer bytes than bins in
        // the whole row the run starts at the tone's pixel, otherwise it is centred on it.
        const double bytesPerBin = std::max(1.0, c.width * static_cast<double>(c.zoom) / kBins);
        const double before = c.width < kBins ? 1.0 : 1.0 + bytesPerBin / 2;
        const double after = c.width < kBins ? bytesPerBin : 1.0 + bytesPerBin / 2;
        EXPECT_GE(high.front(), pixel - before) << "W=" << c.width << " zoom " << c.zoom << " pan " << c.pan;
        EXPECT_LE(high.back(), pixel + after) << "W=" << c.width << " zoom " << c.zoom << " pan " << c.pan;
        EXPECT_LE(high.back() - high.front(), std::ceil(bytesPerBin))
            << "W=" << c.width << " zoom " << c.zoom;
    }
}

TEST(DisplayRow, PanBeyondTheRowReadsTheLastBinAndStaysInside) {
    // Zoom 2 with a pan of -R/2 starts 256 bins below the row of 1024: those bytes read the last bin.
    std::vector<float> levels(1024, -150.0f);
    levels.back() = -30.0f;
    const auto row = Map(levels, 512, 2.0f, -1'000'000, 2e6);
    const auto high = HighBytes(row);
    ASSERT_FALSE(high.empty());
    EXPECT_EQ(high.front(), 0u);
    EXPECT_LE(high.back(), 257u);

    // Extreme zooms and pans read nothing outside the levels (AddressSanitizer watches) and give
    // defined bytes.
    const std::pair<float, int64_t> extremes[] = {
        {1e-30f, 0}, {1e30f, 0}, {1.0f, LONG_MAX}, {1.0f, LONG_MIN}, {0.001f, -5'000'000}, {1e6f, 999'999},
    };
    for (auto [zoom, pan] : extremes) {
        for (uint32_t width : {1u, 100u, 5000u}) {
            const auto r = Map(Peak(1024, 3), width, zoom, pan, 2e6);
            for (unsigned char b : r) {
                ASSERT_TRUE(b == 0 || b > 128) << zoom << " " << pan;
            }
        }
    }
}

TEST(DisplayRow, SettingsOutsideTheirRangeAreRefused) {
    RowMaker fft(false);
    EXPECT_EQ(fft.GetFftSize(), 1024u);
    for (unsigned int size : {0u, 3u, 8u, 1000u, 1536u, 1u << 21, 1u << 31, UINT_MAX}) {
        fft.SetFftSize(size);
        EXPECT_EQ(fft.GetFftSize(), 1024u) << size;
    }
    fft.SetFftSize(16);
    EXPECT_EQ(fft.GetFftSize(), 16u);
    fft.SetFftSize(1u << 20);
    EXPECT_EQ(fft.GetFftSize(), 1u << 20);

    fft.SetInputSampleRate(48'000.0, 50);
    for (double rate : {0.0, -1.0, std::nan(""), HUGE_VAL, 1e15}) {
        fft.SetInputSampleRate(rate, 50);
        EXPECT_EQ(fft.GetInputSampleRate(), 48'000.0) << rate;
    }
    fft.SetFftPerSecond(61);
    fft.SetFftPerSecond(0);
    EXPECT_EQ(fft.GetFftPerSecond(), 25u);
    fft.SetFftPerSecond(60);
    EXPECT_EQ(fft.GetFftPerSecond(), 60u);
}

// Rows in single-client mode follow the object's width and levels; SetOutputWidth(0) or an absurd
// width keeps the old one.
TEST(DisplayRow, SingleClientRowGoesToTheMainCallback) {
    RowMaker fft(false);
    fft.SetInputSampleRate(2e6, 50);
    std::vector<unsigned char> last;
    int calls = 0;
    fft.SetCallback([&](unsigned char* row, unsigned int width) {
        last.assign(row, row + width);
        ++calls;
    });
    auto levels = Peak(1024, 512);
    fft.Process(levels.data(), 1024);
    ASSERT_EQ(last.size(), 128u);
    fft.SetOutputWidth(0);
    fft.SetOutputWidth(CoreRadioDeviceFftBase::kMaxOutputWidth + 1);
    fft.SetOutputWidth(64);
    fft.SetTopLevel(-20);
    fft.SetBottomLevel(-140);
    fft.Process(levels.data(), 1024);
    ASSERT_EQ(last.size(), 64u);
    EXPECT_EQ(HighBytes(last), std::vector<uint32_t>{32});
    EXPECT_EQ(calls, 2);
    fft.SetCallback(nullptr);
    fft.Process(levels.data(), 1024);
    EXPECT_EQ(calls, 2);
}

// Every client gets its own row, in id order, from its own width, levels, zoom and pan.
TEST(DisplayRow, ClientsGetIndependentRows) {
    RowMaker fft(true);
    fft.SetInputSampleRate(2'048'000.0, 50);
    std::vector<Row> rows;
    fft.SetClientCallback([&](unsigned long id, unsigned char* row, unsigned int width) {
        rows.push_back({id, std::vector<unsigned char>(row, row + width)});
    });
    ASSERT_TRUE(fft.AddClient(9));
    ASSERT_TRUE(fft.AddClient(3));
    ASSERT_TRUE(fft.AddClient(5));
    fft.SetClientOutputWidth(3, 512);
    fft.SetClientOutputWidth(5, 100);
    fft.SetClientScale(5, 4.0f);
    fft.SetClientOffset(5, 256'000);
    fft.SetClientBottomLevel(9, -20);  // above the tone: all zeros
    fft.SetClientTopLevel(9, 0);

    auto levels = Peak(4096, 2048 + 512);  // +256 kHz
    fft.Process(levels.data(), 4096);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 3u);
    EXPECT_EQ(rows[1].id, 5u);
    EXPECT_EQ(rows[2].id, 9u);
    EXPECT_EQ(rows[0].bytes.size(), 512u);
    EXPECT_EQ(HighBytes(rows[0].bytes), std::vector<uint32_t>{320});
    EXPECT_EQ(rows[1].bytes.size(), 100u);
    EXPECT_EQ(HighBytes(rows[1].bytes), std::vector<uint32_t>{50});
    EXPECT_EQ(rows[2].bytes.size(), 256u);
    EXPECT_EQ(std::accumulate(rows[2].bytes.begin(), rows[2].bytes.end(), 0), 0);

    // Adding a client again resets it; removing an unknown one is fine; a width for an unknown id
    // enters it without producing rows; width 0 gives an empty row, an absurd one is refused.
    rows.clear();
    ASSERT_TRUE(fft.AddClient(5));
    EXPECT_TRUE(fft.RemoveClient(9));
    EXPECT_TRUE(fft.RemoveClient(12345));
    fft.SetClientOutputWidth(77, 64);
    fft.SetClientOutputWidth(3, 0);
    fft.SetClientOutputWidth(5, CoreRadioDeviceFftBase::kMaxOutputWidth + 1);
    fft.Process(levels.data(), 4096);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 3u);
    EXPECT_TRUE(rows[0].bytes.empty());
    EXPECT_EQ(rows[1].id, 5u);
    EXPECT_EQ(rows[1].bytes.size(), 256u);
    EXPECT_EQ(HighBytes(rows[1].bytes), std::vector<uint32_t>{160});
}

// Prescale: a client's row shows an extract of the levels. The extract is always inside the row
// and at least one bin wide, whatever offset and bandwidth a (possibly remote) client asks for.
TEST(DisplayRow, PrescaleExtractStaysInsideTheRow) {
    RowMaker fft(true);
    fft.SetInputSampleRate(2'000'000.0, 50);
    fft.SetFftSize(1024);
    std::vector<Row> rows;
    fft.SetClientCallback([&](unsigned long id, unsigned char* row, unsigned int width) {
        rows.push_back({id, std::vector<unsigned char>(row, row + width)});
    });
    EXPECT_EQ(fft.SetClientPreScaleEnable(1, 0, 100'000.0), 2'000'000.0);  // no record: whole row
    ASSERT_TRUE(fft.AddClient(1));
    EXPECT_DOUBLE_EQ(fft.SetClientPreScaleEnable(1, -50'000, 100'000.0), 99'609.375);  // 51 bins

    // The extract from -50 kHz over 51 bins: a peak at +20 kHz sits 36 bins in.
    fft.SetClientOutputWidth(1, 51);
    const uint32_t peakBin = 512 + 10;  // +19531.25 Hz
    auto levels = Peak(1024, peakBin);
    fft.Process(levels.data(), 1024);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(HighBytes(rows[0].bytes), std::vector<uint32_t>{peakBin - 486});

    struct Case {
        long offset;
        double bandwidth;
        double expected;  // bandwidth of the extract
    };
    const double bin = 2'000'000.0 / 1024;
    const Case cases[] = {
        {0, 1.0, bin},                      // rounds to 0 bins: one bin
        {900'000, 500'000.0, 51 * bin},     // runs past the top: up to the last bin
        {5'000'000, 100'000.0, bin},        // starts beyond the row: the last bin
        {-5'000'000, 100'000.0, 51 * bin},  // starts below the row: from bin 0
        {-1'000'000, 1e12, 1024 * bin},     // wider than the row
        {LONG_MAX, 1e300, bin},
    };
    for (const Case& c : cases) {
        rows.clear();
        EXPECT_DOUBLE_EQ(fft.SetClientPreScaleEnable(1, c.offset, c.bandwidth), c.expected) << c.offset;
        fft.Process(levels.data(), 1024);
        ASSERT_EQ(rows.size(), 1u);
    }
    // Bandwidths that are not positive and finite are refused: the extract stays as it was.
    for (double bad : {0.0, -100.0, std::nan(""), HUGE_VAL}) {
        EXPECT_DOUBLE_EQ(fft.SetClientPreScaleEnable(1, 0, bad), bin) << bad;
    }
    fft.SetClientPreScaleDisable(1);
    rows.clear();
    fft.Process(levels.data(), 1024);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bytes.size(), 51u);
    EXPECT_EQ(HighBytes(rows[0].bytes), std::vector<uint32_t>{26});
}

TEST(DisplayWindow, CoefficientsAndCorrections) {
    struct Case {
        CoreRadioFftWindow::WindowType type;
        float correction;
        double mean;  // mean of the coefficients for a long window
    };
    const Case cases[] = {
        {CoreRadioFftWindow::Sin3, 2.35627f, 4.0 / (3.0 * M_PI)},
        {CoreRadioFftWindow::Sin5, 2.94551f, 16.0 / (15.0 * M_PI)},
        {CoreRadioFftWindow::Nuttall, 2.81136f, 0.355768},
        {CoreRadioFftWindow::FlatTop, 1.0f, 1.0},
        {CoreRadioFftWindow::Blackman, 2.38095f, 0.35875},
        {static_cast<CoreRadioFftWindow::WindowType>(7), 1.0f, 0.35875},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoreRadioFftWindow::GetCorrectionFactor(c.type), c.correction);
        const auto w = CoreRadioFftWindow::Build(c.type, 8192);
        ASSERT_EQ(w.size(), 8192u);
        const double mean = std::accumulate(w.begin(), w.end(), 0.0) / w.size();
        EXPECT_NEAR(mean, c.mean, 2e-4) << c.type;
        // Symmetric, and (apart from the flat top) zero or nearly so at both ends.
        EXPECT_NEAR(w.front(), w.back(), 1e-6);
        EXPECT_NEAR(w[1000], w[8191 - 1000], 1e-5);
    }
    EXPECT_EQ(CoreRadioFftWindow::Build(CoreRadioFftWindow::Blackman, 0).size(), 0u);
    EXPECT_EQ(CoreRadioFftWindow::Build(CoreRadioFftWindow::Blackman, 1).size(), 1u);

    std::vector<complex_t> x(4, complex_t{2.0f, -4.0f});
    CoreRadioFftWindow::Apply(x.data(), x.data(), {0.5f, 1.0f, 0.0f, 0.25f}, 4);
    EXPECT_EQ(x[0].re, 1.0f);
    EXPECT_EQ(x[0].im, -2.0f);
    EXPECT_EQ(x[2].re, 0.0f);
    EXPECT_EQ(x[3].im, -1.0f);
}

}  // namespace
