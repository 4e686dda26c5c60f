// The value converters of the bindings, as one table of edge cases per family.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Veltrix/Converters/CornerRadiusConverters.h"
#include "Veltrix/Converters/DemodulatorToBandwidthIncrementConverter.h"
#include "Veltrix/Converters/SpectrumViewHeightConverter.h"
#include "Veltrix/Converters/ThicknessConverters.h"

namespace {

using namespace Veltrix::Converters;

TEST(ConvertersTest, OneSidedCornerRadiiAndThicknessesKeepTheirSideAndRefuseOtherValues) {
    // Each corner and side has its own number, so a converter that kept the wrong one fails.
    // Corners run top left, top right, bottom right, bottom left; sides run left, top, right,
    // bottom.
    const CornerRadius r{4, 5, 6, 7};
    const Thickness t{1, 2, 3, 4};
    struct Case {
        const char* name;
        Value got;
        Value want;
    } cases[] = {
        {"radius Bottom", CornerRadiusConverters::Bottom(r), CornerRadius{0, 0, 6, 7}},
        {"radius Left", CornerRadiusConverters::Left(r), CornerRadius{4, 0, 0, 7}},
        {"radius Right", CornerRadiusConverters::Right(r), CornerRadius{0, 5, 6, 0}},
        {"radius Top", CornerRadiusConverters::Top(r), CornerRadius{4, 5, 0, 0}},
        {"radius of a thickness", CornerRadiusConverters::Right(t), Unset{}},
        {"radius of nothing", CornerRadiusConverters::Right(Value{}), Unset{}},
        {"thickness Bottom", ThicknessConverters::Bottom(t), Thickness{0, 0, 0, 4}},
        {"thickness Left", ThicknessConverters::Left(t), Thickness{1, 0, 0, 0}},
        {"thickness Right", ThicknessConverters::Right(t), Thickness{0, 0, 3, 0}},
        {"thickness Top", ThicknessConverters::Top(t), Thickness{0, 2, 0, 0}},
        {"thickness of a radius", ThicknessConverters::Right(r), Unset{}},
        {"thickness of a number", ThicknessConverters::Left(Value{2.0}), Unset{}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.name;
    }
    // A one-sided value has lost its other sides, so there is no way back. EXPECT_THROW would also
    // accept a class derived from std::logic_error.
    EXPECT_THROW(CornerRadiusConverters::ConvertBack(r), std::logic_error);
    EXPECT_THROW(ThicknessConverters::ConvertBack(t), std::logic_error);
}

TEST(ConvertersTest, InnerCornersTakeTheLastThicknessAndRadiusInAnyOrder) {
    // The expected numbers fit a radius less half the border: 8 - 2 / 2 = 7. A radius of 0.5 would
    // fall to -0.5 and is held at 0. Without a thickness nothing is taken off, so 3, 4, 5 and 6
    // come through unchanged. Had the earlier thickness of 20 counted, 8 - 10 would have given 0
    // instead of 7.
    const Thickness two{2, 2, 2, 2};
    const CornerRadius eight{8, 8, 8, 8};
    struct Case {
        const char* name;
        std::vector<Value> inputs;
        CornerRadius left;
        CornerRadius right;
    } cases[] = {
        {"thickness then radius", {two, eight}, {7, 0, 0, 7}, {0, 7, 7, 0}},
        {"radius then thickness", {eight, two}, {7, 0, 0, 7}, {0, 7, 7, 0}},
        {"radius below the border", {two, CornerRadius{0.5, 0, 0, 0.5}}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"radius alone", {CornerRadius{3, 4, 5, 6}}, {3, 0, 0, 6}, {0, 4, 5, 0}},
        {"the later thickness counts", {Thickness{20, 20, 20, 20}, two, eight}, {7, 0, 0, 7}, {0, 7, 7, 0}},
        {"other values ignored", {Value{}, Unset{}, 3.0, two, eight}, {7, 0, 0, 7}, {0, 7, 7, 0}},
        {"nothing at all", {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CornerRadiusConverters::InnerLeft(c.inputs), Value{c.left}) << c.name;
        EXPECT_EQ(CornerRadiusConverters::InnerRight(c.inputs), Value{c.right}) << c.name;
    }
    // A negative zero comes out as zero, a NaN stays NaN.
    const auto zero = std::get<CornerRadius>(
        CornerRadiusConverters::InnerLeft(std::vector<Value>{CornerRadius{-0.0, 0, 0, 0}}));
    // The sign bit is tested because -0.0 == 0.0 holds, so a plain comparison could not tell them
    // apart.
    EXPECT_FALSE(std::signbit(zero.TopLeft));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto kept = std::get<CornerRadius>(
        CornerRadiusConverters::InnerLeft(std::vector<Value>{CornerRadius{nan, 0, 0, 0}}));
    // A NaN is unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(kept.TopLeft));
}

TEST(ConvertersTest, BandwidthIncrementFollowsTheDemodulator) {
    const auto& converter = DemodulatorToBandwidthIncrementConverter::Instance;
    // In this table only 5 and 6 differ from the default of 100; an empty value and the negative
    // number fall back to it.
    struct Case {
        Value demodulator;
        int increment;
    } cases[] = {
        {Value{}, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 100},
        {5, 1000},      {6, 10},  {7, 100}, {8, 100}, {-1, 100},
    };
    for (const auto& c : cases) {
        // An empty value is printed as -99, since -1 is a case of its own.
        EXPECT_EQ(converter.Convert(c.demodulator), c.increment)
            << (std::holds_alternative<int>(c.demodulator) ? std::get<int>(c.demodulator) : -99);
    }
    // The way back does not invert the table: 1000 gives 1, not the 5 that maps to it.
    EXPECT_EQ(converter.ConvertBack(1000), 1);
}

TEST(ConvertersTest, SpectrumHeightIsAStarAtZeroPixelsOtherwiseAndNeverBelowTheMinimum) {
    const auto& converter = SpectrumViewHeightConverter::Instance;
    EXPECT_EQ(converter.Convert(0), (GridLength{1, GridLength::Unit::Star}));
    EXPECT_EQ(converter.Convert(250.5), (GridLength{250.5, GridLength::Unit::Pixel}));
    // ConvertBack returns the number and drops the unit, so one star comes back as 1, not as the 0
    // that Convert makes a star from.
    EXPECT_EQ(converter.ConvertBack({1, GridLength::Unit::Star}), 1);
    EXPECT_EQ(converter.ConvertBack({300, GridLength::Unit::Pixel}), 300);
    // Convert is stricter than RowHeight: -1 throws here, while the stored -5 in the rows below
    // counts as unset.
    for (double bad :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(converter.Convert(bad), std::invalid_argument) << bad;
    }
    // With the 6 pixel splitter, an unset height in 606 gives (606 - 6) / 2 = 300. In 200 it gives
    // (200 - 6) / 2 = 97, which is raised to the minimum of 140.
    struct Case {
        double stored, available, want;
    } rows[] = {
        {0, 606, 300},     // star: half of what the splitter leaves
        {250, 606, 250},   // pixels whatever the pane's height
        {250, 2000, 250},  //
        {100, 606, 140},   // never below the minimum
        {0, 200, 140},     //
        {-5, 606, 300},    // a stored value that is no height counts as unset
    };
    for (const auto& row : rows) {
        EXPECT_EQ(converter.RowHeight(row.stored, row.available, 6), row.want)
            << row.stored << " in " << row.available;
    }
}

}  // namespace
