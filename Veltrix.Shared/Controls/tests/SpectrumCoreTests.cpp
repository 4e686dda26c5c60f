/*
 * Checks the arithmetic behind a spectrum display without opening a window. A view maps
 * frequencies and levels to pixels, and its window ends and scale factor feed the axis, which
 * turns them into tick marks and labels. Separately, rows of byte levels are pushed into the bins,
 * which average, hold, resize and queue them for frames, and the peak detector follows peaks
 * across repeated calls on one row. The bins, the axis and the detector keep state between calls,
 * so the order of steps within a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "SpectrumBins.h"
#include "SpectrumFrequencyAxis.h"
#include "SpectrumPeakDetector.h"
#include "SpectrumView.h"
#include "Veltrix.Shared/SaturatingCast.h"

namespace {

// Shows 99 to 101 MHz, so a column is 2000 Hz wide and 100 MHz falls on column 500. The expected
// numbers in the tests using this view follow from that.
SpectrumView TwoMegahertzOver1000Pixels() {
    SpectrumView view;
    view.width = 1000;
    view.height = 400;
    view.span = 2000000;
    view.SetCenterFrequency(100000000);
    view.SetFrequency(100000000);
    return view;
}

std::vector<float> Copy(const SpectrumBins& bins) {
    std::vector<float> out;
    // The spans are only views of the bins' data, so the live row is copied out inside the
    // callback. The second span, the held peaks, is left out here.
    bins.Read(
        [&](std::span<const float> live, std::span<const float>) { out.assign(live.begin(), live.end()); });
    return out;
}

}  // namespace

TEST(SaturatingCast, TruncatesTowardZeroAndHoldsAtTheLimits) {
    EXPECT_EQ(TruncateSaturating<int32_t>(-2.7), -2);
    EXPECT_EQ(TruncateSaturating<int32_t>(2.7f), 2);
    // NaN has no nearest limit and becomes 0, unlike the infinities and oversized values, which
    // stop at the end of the range they overshoot.
    EXPECT_EQ(TruncateSaturating<int32_t>(std::nan("")), 0);
    EXPECT_EQ(TruncateSaturating<int32_t>(1e30), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(TruncateSaturating<int64_t>(-std::numeric_limits<double>::infinity()),
              std::numeric_limits<int64_t>::min());
    // The int64_t maximum is about 9.22e18, so this value is only just out of range.
    EXPECT_EQ(TruncateSaturating<int64_t>(9.3e18f), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TruncateSaturating<uint64_t>(-5.0), 0u);
}

TEST(SpectrumView, TwoMegahertzOver1000PixelsIs2000HertzPerPixelAndZoom15Is177) {
    SpectrumView view = TwoMegahertzOver1000Pixels();
    EXPECT_FLOAT_EQ(view.GetPlotScaleFactor(), 2000.0f);
    // 300 kHz above the centre is 150 columns at 2000 Hz each, added to the middle column 500.
    EXPECT_DOUBLE_EQ(view.GetPlotXFromFrequency(100300000), 650.0);
    EXPECT_EQ(view.GetPlotFrequencyFromX(650), 100300000);
    EXPECT_EQ(view.GetLowestFrequency(), 99000000);
    EXPECT_EQ(view.GetHighestFrequency(), 101000000);

    EXPECT_TRUE(view.SetZoom(15));
    // 177.83 is 10 to the power 2.25. The return value of SetZoom tells whether the level changed
    // after clamping to 0..15, which is why 20 reports no change below.
    EXPECT_NEAR(view.scaleFactor, 177.83f, 0.01f);
    EXPECT_FALSE(view.SetZoom(15)) << "the same level again changes nothing";
    EXPECT_FALSE(view.SetZoom(20)) << "20 behaves as 15";
    EXPECT_EQ(view.zoom, 15);
    EXPECT_TRUE(view.SetZoom(-3));
    EXPECT_EQ(view.zoom, 0);
    EXPECT_FLOAT_EQ(view.scaleFactor, 1.0f);
}

TEST(SpectrumView, TheViewFollowsTheTunedFrequencyOnlyWhenItLeavesTheWindow) {
    SpectrumView view = TwoMegahertzOver1000Pixels();
    view.SetZoom(10);
    const int64_t shown = view.activeCenter;
    // The window's edge counts as outside: one hertz short of half the visible span leaves the
    // view alone, while exactly half recentres it on the tuned frequency.
    const auto half = static_cast<int64_t>(view.GetPlotFrequencySpanScaled() / 2);
    EXPECT_FALSE(view.SetFrequency(shown + half - 1));
    EXPECT_EQ(view.activeCenter, shown);
    EXPECT_TRUE(view.SetFrequency(shown + half));
    EXPECT_EQ(view.activeCenter, shown + half);

    // A new centre moves the shown middle with it, so the offset stays.
    const int64_t offset = view.ViewOffset();
    view.SetCenterFrequency(view.centerFrequency + 1000000);
    EXPECT_EQ(view.ViewOffset(), offset);
}

TEST(SpectrumView, TheAdjustedCentreAtTheBandEdgeKeepsTheMargin) {
    SpectrumView view;
    view.width = 1000;
    view.height = 400;
    view.span = 2000000;
    view.SetCenterFrequency(1000000);  // the band runs from 0 to 2 MHz
    view.SetFrequency(100);
    // At this zoom the window is 2,000,000 / 177.83, about 11,247 Hz wide. Centred on 100 Hz it
    // would reach some 5,500 Hz below the band, so the centre has to be pushed inwards, and
    // likewise at the upper edge.
    view.SetZoom(15);
    // The window reaches down to 10 Hz above the band edge (less the truncation of its half-width).
    EXPECT_GE(view.GetLowestFrequency(), 9);
    EXPECT_LE(view.GetLowestFrequency(), 10);

    view.SetFrequency(1999900);
    EXPECT_GE(2000000 - view.GetHighestFrequency(), 9);
    EXPECT_LE(2000000 - view.GetHighestFrequency(), 11);
}

TEST(SpectrumView, AnEmptyLevelRangeOrPlotAreaHasNoScale) {
    struct Case {
        float top;
        float bottom;
        double height;
        bool scaled;
    };
    // The top level must lie strictly above the bottom one, and the height must exceed 38 px;
    // exactly 38 already leaves no plot to scale.
    for (const Case c :
         {Case{-24, -136, 400, true}, Case{-80, -80, 400, false}, Case{-100, -100, 400, false},
          Case{-136, -24, 400, false}, Case{-24, -136, 38, false}, Case{-24, -136, 30, false}}) {
        SpectrumView view;
        view.width = 100;
        view.height = c.height;
        view.topLevel = c.top;
        view.bottomLevel = c.bottom;
        EXPECT_EQ(view.HasLevelScale(), c.scaled) << c.top << " " << c.bottom << " " << c.height;
        if (!c.scaled) {
            // Without a scale the conversions return fixed values, row 0 and the top level,
            // instead of dividing by an empty range.
            EXPECT_EQ(view.GetPlotYFromDb(-50), 0);
            EXPECT_EQ(view.GetPlotDbFromY(10), c.top);
        }
    }
}

TEST(SpectrumView, FilterCoordinatesFollowTheFilterType) {
    SpectrumView view = TwoMegahertzOver1000Pixels();
    view.SetFrequency(100300000);
    view.filterBandwidth = 100000;  // 50 px
    struct Case {
        SpectrumFilter type;
        int32_t left;
        int32_t right;
    };
    // The tuned line stays at column 650 while the type places the 50 px: above it for USB, below
    // it for LSB, and 25 px to each side for DSB.
    for (const Case c : {Case{SpectrumFilter::USB, 650, 700}, Case{SpectrumFilter::LSB, 600, 650},
                         Case{SpectrumFilter::DSB, 625, 675}}) {
        view.filterType = c.type;
        const SpectrumFilterCoordinates coordinates = view.GetMainFilterCoordinates();
        EXPECT_EQ(coordinates.left, c.left);
        EXPECT_EQ(coordinates.right, c.right);
        EXPECT_EQ(coordinates.frequencyLine, 650);
    }
    // In this mode the edges come from the two cursor frequencies, not from the bandwidth or the
    // tuned frequency: 100.1 MHz is column 550 and 100.2 MHz is column 600.
    view.filterType = SpectrumFilter::INDEPENDENT;
    view.cursorLowerFrequency = 100100000;
    view.cursorUpperFrequency = 100200000;
    const SpectrumFilterCoordinates independent = view.GetMainFilterCoordinates();
    EXPECT_EQ(independent.left, 550);
    EXPECT_EQ(independent.right, 600);
    EXPECT_EQ(independent.width, 50);
}

TEST(SpectrumView, SnappingRoundsHalvesToEven) {
    SpectrumView view;
    view.frequencyStep = 100;
    view.snapToStepEnabled = true;
    // In steps of 100, 1050 is 10.5 and goes to 10, while 1150 is 11.5 and goes to 12. Rounding
    // halves upwards would fail on 1050 and 1250.
    for (const auto& [in, out] :
         {std::pair{1049, 1000}, {1050, 1000}, {1150, 1200}, {1250, 1200}, {-1049, -1000}}) {
        EXPECT_EQ(view.SnapToStep(in), out) << in;
    }
    view.snapToStepEnabled = false;
    EXPECT_EQ(view.SnapToStep(1049), 1049);
}

TEST(SpectrumFrequencyAxis, DivisionsAreTheNearestTableEntrySmallerOnATie) {
    // 16000 is 4000 away from 20000 but 6000 away from 10000. Values beyond either end of the
    // table take its last or first entry, as 1e9 and 0 show below.
    EXPECT_EQ(SpectrumFrequencyAxis::NearestDivision(16000), 20000);
    EXPECT_EQ(SpectrumFrequencyAxis::NearestDivision(7.5f), 5);
    EXPECT_EQ(SpectrumFrequencyAxis::NearestDivision(15000), 10000);
    EXPECT_EQ(SpectrumFrequencyAxis::NearestDivision(1e9f), 50000);
    EXPECT_EQ(SpectrumFrequencyAxis::NearestDivision(0), 0.5f);
}

TEST(SpectrumFrequencyAxis, TwoMegahertzOver1000PixelsHasLongTicksEvery100KilohertzAndLabelsEvery200) {
    const SpectrumView view = TwoMegahertzOver1000Pixels();
    SpectrumFrequencyAxis axis;
    ASSERT_TRUE(
        axis.Calculate(view.GetLowestFrequency(), view.GetHighestFrequency(), view.GetPlotScaleFactor()));
    // One division is 10 px here, so the 2 MHz window holds 100 divisions and 101 marks. firstMark
    // is the first one after the lower end, yet Marks still includes the one on the end itself.
    EXPECT_EQ(axis.divStep(), 20000);
    EXPECT_DOUBLE_EQ(axis.firstMark(), 99020000);
    const auto marks = axis.Marks(view.scaleFactor, view.width, view.span);
    // Both ends of the window lie on a mark, and both are drawn.
    ASSERT_EQ(marks.size(), 101u);
    std::vector<int64_t> labelled;
    for (const auto& mark : marks) {
        // Long ticks fall on every fifth division and labels on every tenth, which gives the 11
        // labels listed below.
        EXPECT_EQ(mark.longTick, mark.frequency % 100000 == 0) << mark.frequency;
        if (mark.labelled) {
            labelled.push_back(mark.frequency);
            EXPECT_DOUBLE_EQ(mark.x, (mark.frequency - 99000000) / 2000.0);
        }
    }
    EXPECT_EQ(labelled, (std::vector<int64_t>{99000000, 99200000, 99400000, 99600000, 99800000, 100000000,
                                              100200000, 100400000, 100600000, 100800000, 101000000}));
}

// A window that re-centred 10 Hz inside the band (or whose ends came out of float arithmetic a few
// hertz short) keeps the labels at both of its ends; a mark more than a pixel and a half outside
// stays out.
TEST(SpectrumFrequencyAxis, MarksOnTheWindowsEndsKeepTheirLabelsWhenTheEndsFallAFewHertzShort) {
    // At 2000 Hz per pixel, 10 Hz is only 0.005 px, well inside the tolerance of a pixel and a
    // half. In the third case 99 MHz is 4000 Hz, or 2 px, outside and loses its mark, while 101
    // MHz lies inside at column 998.
    const struct {
        int64_t low, high;
        bool firstLabelled, lastLabelled;
    } cases[] = {
        {98'999'990, 100'999'990, true, true},   // 10 Hz low: the right end's mark is 10 Hz out
        {99'000'010, 101'000'010, true, true},   // 10 Hz high: the left end's
        {99'004'000, 101'004'000, false, true},  // 99 MHz two pixels below the window: not drawn
        {99'000'000, 101'000'000, true, true},
    };
    for (const auto& c : cases) {
        SpectrumFrequencyAxis axis;
        ASSERT_TRUE(axis.Calculate(c.low, c.high, 2000.0f));
        const auto marks = axis.Marks(1.0f, 1000, 2'000'000);
        ASSERT_FALSE(marks.empty());
        std::vector<int64_t> labelled;
        for (const auto& mark : marks) {
            if (mark.labelled) {
                labelled.push_back(mark.frequency);
            }
            // A looser bound than the drawing tolerance: it only catches marks placed clearly off
            // the 1000 px plot.
            EXPECT_GE(mark.x, -3.0) << mark.frequency;
            EXPECT_LE(mark.x, 1003.0) << mark.frequency;
        }
        ASSERT_FALSE(labelled.empty());
        // Comparing the two booleans also fails when a label turns up that should be missing.
        EXPECT_EQ(labelled.front() == 99'000'000, c.firstLabelled) << c.low;
        EXPECT_EQ(labelled.back() == 101'000'000, c.lastLabelled) << c.low;
    }
}

TEST(SpectrumFrequencyAxis, HalfHertzDivisionsAdvanceAndAnEmptyRangeKeepsThePreviousMarks) {
    SpectrumFrequencyAxis axis;
    ASSERT_TRUE(axis.Calculate(-20, 20, 0.05f));
    EXPECT_EQ(axis.divStep(), 0.5f);
    EXPECT_EQ(axis.Marks(1, 800, 40).size(), 41u);
    // A refused range must leave the axis as it was, so the start from the -20 to 20 call is still
    // there.
    EXPECT_FALSE(axis.Calculate(50, 50, 1));
    EXPECT_EQ(axis.markStart(), -20);
    // A runaway span draws no marks rather than looping for ever.
    ASSERT_TRUE(axis.Calculate(0, std::numeric_limits<int64_t>::max() / 2, 1e12f));
    EXPECT_TRUE(axis.Marks(1, 100, std::numeric_limits<uint64_t>::max()).empty());
}

TEST(SpectrumBins, AveragingRoundsHalvesToEvenAndPeakHoldDecays) {
    SpectrumBins bins;
    bins.SetAveragingConstant(50);  // new = old * 0.5 + row * 0.5
    bins.SetPeakHoldEnabled(true);
    const std::vector<uint8_t> first = {0, 1, 3, 200, 100};
    const std::vector<uint8_t> second = {1, 2, 4, 100, 200};
    bins.Push(first);
    EXPECT_EQ(Copy(bins), (std::vector<float>{0, 1, 3, 200, 100})) << "the first row is copied";
    bins.Push(second);
    // 0.5 -> 0, 1.5 -> 2, 3.5 -> 4: halves go to the even neighbour.
    EXPECT_EQ(Copy(bins), (std::vector<float>{0, 2, 4, 150, 150}));
    // The peaks follow the raw rows, not the averaged ones: column 4 holds 200 although its
    // average is 150. Column 3 fell to 100, so its peak only decays by the factor 0.991 from 200
    // to 198.2.
    bins.Read([](std::span<const float>, std::span<const float> held) {
        EXPECT_FLOAT_EQ(held[0], 1);
        EXPECT_FLOAT_EQ(held[3], 200 * 0.991f);
        EXPECT_FLOAT_EQ(held[4], 200);
    });
}

TEST(SpectrumBins, AChangeOfRowLengthCopiesInsteadOfAveraging) {
    SpectrumBins bins;
    bins.SetAveragingConstant(90);
    // At 90 the old row would dominate an average, so a plain 250 afterwards proves that nothing
    // was blended across the two lengths.
    bins.Push(std::vector<uint8_t>{10, 10, 10});
    bins.Push(std::vector<uint8_t>{250, 250});
    EXPECT_EQ(Copy(bins), (std::vector<float>{250, 250}));
    bins.Read([](std::span<const float>, std::span<const float> held) { EXPECT_EQ(held.size(), 2u); });

    // Averaging off copies every row; full averaging freezes the first.
    bins.SetAveragingConstant(0);
    // The constant is a percentage of the old row: 0 keeps none of it, and 100 gives the new row
    // no weight at all.
    bins.Push(std::vector<uint8_t>{7, 9});
    EXPECT_EQ(Copy(bins), (std::vector<float>{7, 9}));
    bins.SetAveragingConstant(100);
    bins.Push(std::vector<uint8_t>{100, 100});
    EXPECT_EQ(Copy(bins), (std::vector<float>{7, 9}));
    bins.SetAveragingConstant(250);  // held at 100 %, no runaway
    bins.Push(std::vector<uint8_t>{100, 100});
    EXPECT_EQ(Copy(bins), (std::vector<float>{7, 9}));
}

TEST(SpectrumBins, ResizingTakesTheNearestColumn) {
    SpectrumBins bins;
    EXPECT_FALSE(bins.Resize(8)) << "no rows yet";
    bins.Push(std::vector<uint8_t>{10, 20, 30, 40});
    ASSERT_TRUE(bins.Resize(8));
    // The result matches taking source column i * 4 / 8 with halves rounded up and held at the
    // last column: i = 1 gives 0.5 and takes column 1, and i = 7 gives 3.5 and stays on column 3.
    EXPECT_EQ(Copy(bins), (std::vector<float>{10, 20, 20, 30, 30, 40, 40, 40}));
    ASSERT_TRUE(bins.Resize(2));
    EXPECT_EQ(Copy(bins), (std::vector<float>{10, 30}));
    bins.Push({});
    EXPECT_TRUE(Copy(bins).empty()) << "an empty row gives an empty trace";
}

// Every row pushed is either taken by a frame or counted as passed over: given way in a full
// ring, folded into one by a change of width, or refused by the take while a newer one waits.
TEST(SpectrumBins, EveryPendingRowIsTakenOrCountedAsPassedOver) {
    SpectrumBins bins;
    bins.KeepPendingRows(4);
    const std::vector<uint8_t> row(8, 100);
    for (int i = 0; i < 6; ++i) {
        bins.Push(row);
    }
    // Six rows into a ring of four push out the two oldest. The take below then empties the ring,
    // so the next part starts with nothing pending.
    EXPECT_EQ(bins.RowsPassedOver(), 2u);
    EXPECT_EQ(bins.TakePending([](std::span<const float>) { return true; }), 4u);

    for (int i = 0; i < 3; ++i) {
        bins.Push(row);
    }
    // The change of width folds the three pending rows into one, which adds two to the earlier
    // count of two.
    ASSERT_TRUE(bins.Resize(16));
    EXPECT_EQ(bins.RowsPassedOver(), 4u);
    bins.Push(std::vector<uint8_t>(16, 50));
    // A take that uses only the newest row.
    int seen = 0;
    // Two rows are pending, the folded one and the new one. The callback refuses the first, which
    // raises the count to 5, and accepts the second, so one is reported as taken.
    EXPECT_EQ(bins.TakePending([&](std::span<const float>) { return ++seen == 2; }), 1u);
    EXPECT_EQ(bins.RowsPassedOver(), 5u);
}

TEST(SpectrumPeakDetector, PeaksAreElevenColumnsApartAndShowAfterLingering20Frames) {
    std::vector<float> row(200, 10.0f);
    row[50] = 200;
    row[55] = 220;  // same cluster, higher: replaces the peak at 50
    row[66] = 210;  // 11 columns on: a peak of its own
    row[150] = 180;
    SpectrumPeakDetector detector;
    // The first call already lists the peaks but starts their linger count at 0. Column 55
    // replaces 50, which is within 11 columns of it, while 66 is exactly 11 away and stands alone.
    detector.Detect(row.data(), row.size(), 0.4f, 20);
    std::vector<int32_t> columns;
    for (const SpectrumPeak& peak : detector.Peaks()) {
        columns.push_back(peak.bin);
    }
    EXPECT_EQ(columns, (std::vector<int32_t>{55, 66, 150}));

    // These 19 calls follow the one above, so the twentieth frame brings the count to 19, one
    // short of the linger time.
    for (int frame = 1; frame < 20; ++frame) {
        detector.Detect(row.data(), row.size(), 0.4f, 20);
    }
    EXPECT_EQ(detector.LingeringPeaks()[0].count, 19) << "not shown yet";
    detector.Detect(row.data(), row.size(), 0.4f, 20);
    detector.Detect(row.data(), row.size(), 0.4f, 20);
    EXPECT_EQ(detector.LingeringPeaks()[0].count, 20) << "shown, and capped at the linger time";

    // Dropping the column to the floor of 10 removes its peak for one frame.
    row[150] = 10;
    detector.Detect(row.data(), row.size(), 0.4f, 20);
    ASSERT_EQ(detector.LingeringPeaks().size(), 2u) << "one missed frame drops a peak";
    row[150] = 180;
    detector.Detect(row.data(), row.size(), 0.4f, 20);
    // The returning peak does not resume its old count of 20; it has to linger from the start
    // again.
    EXPECT_EQ(detector.LingeringPeaks()[2].count, 0);
}
