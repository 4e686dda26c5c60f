#include <gtest/gtest.h>

#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "SpectrumWindow.h"

// Pixel probes on grabs of the real control. Probe points keep clear of the texts (level labels at
// the left and right edges, axis label top left, statistics bottom right, frequency labels in the
// axis strip), so no font decides a result; there are no golden images.
namespace {

constexpr int Width = 1000;
constexpr int Height = 400;
constexpr int PlotBottom = Height - 38;
const QRgb TraceOutline = qRgb(0x93, 0x70, 0xDB);
const QRgb Grid = qRgb(0x1E, 0x1E, 0x1E);
const QRgb TunedLine = qRgb(0xFF, 0x00, 0x00);
const QRgb SquelchLine = qRgb(0xFF, 0xA5, 0x00);
const QRgb FilterEdge = qRgb(0x2F, 0x4F, 0x4F);

bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int Brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

// The topmost row holding the colour in the column, if any.
std::optional<int> TopmostInColumn(const QImage& image, int x, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        if (Near(image.pixel(x, y), colour)) {
            return y;
        }
    }
    return std::nullopt;
}

int CountInRow(const QImage& image, int y, QRgb colour) {
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        count += Near(image.pixel(x, y), colour) ? 1 : 0;
    }
    return count;
}

int CountInColumn(const QImage& image, int x, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        count += Near(image.pixel(x, y), colour) ? 1 : 0;
    }
    return count;
}

int CountColour(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        count += CountInRow(image, y, colour);
    }
    return count;
}

// Span 2 MHz around 100 MHz over 1000 px (2 kHz per pixel), tuned to 100.3 MHz (column 650).
void TuneTo1003(Spectrum& spectrum) {
    spectrum.setPlotSpan(2000000);
    spectrum.setPlotCenterFrequency(100000000);
    spectrum.setPlotFrequency(100300000);
}

}  // namespace

TEST(SpectrumGrab, TheTracePeaksAtItsColumnAndItsFloorAndTheGridSitAtTheirLevels) {
    SpectrumWindow w(Width, Height);
    Spectrum& spectrum = *w.spectrum;
    TuneTo1003(spectrum);
    spectrum.setPlotShowFilter(false);
    spectrum.setPlotShowCenterLine(false);
    spectrum.OnBinsReady(RowWithPeak(Width, 650, 25));
    const QImage image = w.Grab();
    ASSERT_EQ(image.size(), QSize(Width, Height));

    std::optional<QPoint> highest;
    for (int y = 0; y < PlotBottom && !highest; ++y) {
        for (int x = 0; x < Width; ++x) {
            if (Near(image.pixel(x, y), TraceOutline)) {
                highest = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_TRUE(highest.has_value());
    EXPECT_EQ(highest->x(), 650);
    EXPECT_LE(highest->y(), 1);

    const double floorY = PlotBottom - 25.0 * PlotBottom / 255.0;
    for (const int x : {150, 333, 480, 820}) {
        const std::optional<int> outline = TopmostInColumn(image, x, TraceOutline);
        ASSERT_TRUE(outline.has_value()) << x;
        EXPECT_NEAR(*outline, floorY, 1.0) << "column " << x;
    }

    // Level lines every 10 dB (the default range of -24..-136 dB gives about 32 px per 10 dB),
    // probed where no frequency grid line or text lies and above the trace's fill.
    int linesSeen = 0;
    for (int level = -30; level >= -130; level -= 10) {
        const int y = static_cast<int>(std::trunc((level + 24.0) * PlotBottom / (-136.0 + 24.0) + 0.5));
        if (y >= floorY - 2) {
            continue;
        }
        EXPECT_EQ(image.pixel(350, y), Grid) << "level " << level << " at y " << y;
        EXPECT_NE(image.pixel(350, y + 3), Grid) << "level " << level;
        ++linesSeen;
    }
    EXPECT_GE(linesSeen, 8);
    // Frequency grid lines every 200 kHz: 99.2 MHz is at x = 100, 100.4 MHz at x = 700.
    EXPECT_EQ(image.pixel(100, 150), Grid);
    EXPECT_EQ(image.pixel(700, 150), Grid);
    EXPECT_NE(image.pixel(650 - 25, 150), Grid);
}

TEST(SpectrumGrab, TheFilterFillsOnlyBetweenItsEdgesAroundTheRedTunedLine) {
    SpectrumWindow w(Width, Height);
    Spectrum& spectrum = *w.spectrum;
    TuneTo1003(spectrum);
    spectrum.setPlotFilterBandwidth(100000);  // 50 px: edges at 625 and 675
    spectrum.setPlotEnableSquelchThreshold(true);
    spectrum.setPlotSquelchThreshold(-100);
    const QImage image = w.Grab();

    int redColumn = -1;
    for (const int x : {649, 650, 651}) {
        if (CountInColumn(image, x, TunedLine) >= PlotBottom - 2) {
            redColumn = x;
        }
    }
    EXPECT_EQ(redColumn, 650);
    EXPECT_GE(CountInColumn(image, 625, FilterEdge), PlotBottom - 2);
    EXPECT_GE(CountInColumn(image, 675, FilterEdge), PlotBottom - 2);

    const int y = 100;  // clear of level lines and texts
    const QRgb outside = image.pixel(610, y);
    EXPECT_LT(Brightness(outside), 10);
    for (int x = 600 + 10; x < 675 + 15; ++x) {
        if (x == 625 || x == 650 || x == 675 || x == 600) {
            continue;
        }
        const bool inside = x > 625 && x < 675;
        EXPECT_EQ(Brightness(image.pixel(x, y)) > 30, inside) << "x " << x;
    }

    // The squelch line is dashed orange at y(-100 dB) = 246.
    EXPECT_GT(CountInRow(image, 246, SquelchLine), 300);
    EXPECT_LT(CountInRow(image, 246, SquelchLine), 950);
    EXPECT_EQ(CountInRow(image, 244, SquelchLine), 0);
    EXPECT_EQ(CountInRow(image, 248, SquelchLine), 0);
}

TEST(SpectrumGrab, AnEmptyLevelRangeOrAThirtyPixelControlDrawsNoTrace) {
    struct Case {
        int height;
        int top;
        int bottom;
    };
    for (const Case c : {Case{Height, -80, -80}, Case{Height, -100, -100}, Case{30, -24, -136}}) {
        SpectrumWindow w(Width, c.height);
        Spectrum& spectrum = *w.spectrum;
        TuneTo1003(spectrum);
        spectrum.setPlotTopLevel(c.top);
        spectrum.setPlotBottomLevel(c.bottom);
        spectrum.setPlotEnableSquelchThreshold(true);
        spectrum.OnBinsReady(RowWithPeak(Width, 650, 25));
        const QImage image = w.Grab();
        EXPECT_EQ(CountColour(image, TraceOutline), 0) << c.height << " " << c.top;
        EXPECT_EQ(CountColour(image, SquelchLine), 0) << c.height << " " << c.top;
        // No level line crosses the plot (the frequency grid's vertical lines stay).
        for (int y = 0; y < c.height - 38; ++y) {
            EXPECT_LT(CountInRow(image, y, Grid), 50) << "row " << y << " with top " << c.top;
        }
    }
}

namespace identifier_keep_out {

// The bounding box of the pixels that differ between two grabs; empty when none.
QRect Changed(const QImage& before, const QImage& after) {
    QRect box;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace identifier_keep_out

// The station name sits 30 above the plot's bottom on its tuned line, unless that covers the
// keep-out area: then just below the area, or above it when below would run past the plot's
// bottom. Its column never changes. The name's pixels are the difference of grabs with and without.
TEST(SpectrumGrab, TheStationNameMovesOffTheKeepOutAreaOnlyWhereItWouldCoverIt) {
    using identifier_keep_out::Changed;
    // The lowest spectrum row of a pane: the plot ends at 99.
    constexpr int LowHeight = 137;
    constexpr int LowPlotBottom = LowHeight - 38;
    SpectrumWindow w(Width, LowHeight);
    Spectrum& spectrum = *w.spectrum;
    TuneTo1003(spectrum);
    spectrum.setPlotDrawStationIdentifier(true);
    const auto nameAt = [&](const QRectF& keepOut) {
        spectrum.setPlotIdentifierKeepOut(keepOut);
        spectrum.setPlotStationIdentifier(QString());
        const QImage bare = w.Grab();
        spectrum.setPlotStationIdentifier(QStringLiteral("VELTRIX"));
        return Changed(bare, w.Grab());
    };
    const QRect home = nameAt(QRectF());
    ASSERT_FALSE(home.isEmpty());
    EXPECT_LE(home.bottom(), LowPlotBottom - 30);
    EXPECT_GE(home.top(), LowPlotBottom - 30 - 20);
    EXPECT_LE(home.left(), 650);
    EXPECT_GE(home.right(), 650);

    enum Where { Home, Below, Above };
    struct Case {
        const char* label;
        QRectF keepOut;
        Where where;
    } cases[] = {
        {"beside the name", QRectF(100, 50, 40, 19), Home},
        {"over the name's column, higher up", QRectF(630, 5, 40, 19), Home},
        {"on the name, room below", QRectF(630, 50, 40, 19), Below},
        {"on the name, no room below", QRectF(630, 55, 40, 40), Above},
    };
    for (const Case& c : cases) {
        const QRect name = nameAt(c.keepOut);
        ASSERT_FALSE(name.isEmpty()) << c.label;
        EXPECT_EQ(name.left(), home.left()) << c.label;
        EXPECT_EQ(name.width(), home.width()) << c.label;
        switch (c.where) {
            case Home:
                EXPECT_EQ(name, home) << c.label;
                break;
            case Below:
                EXPECT_GT(name.top(), c.keepOut.bottom()) << c.label;
                EXPECT_LE(name.bottom(), LowPlotBottom) << c.label;
                break;
            case Above:
                EXPECT_LT(name.bottom(), c.keepOut.top()) << c.label;
                break;
        }
    }
}
