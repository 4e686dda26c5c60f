/*
 * Checks that a new gradient can be filled straight away, and that a copy holds its own stops and
 * outline colour.
 */
#include "Veltrix.Shared/SpectrumGradient.h"

#include <gtest/gtest.h>

namespace {

TEST(SpectrumGradientTest, NewGradientHasAnEmptyUsableListAndTransparentBlackOutline) {
    SpectrumGradient gradient;
    EXPECT_TRUE(gradient.Stops().empty());
    EXPECT_EQ(gradient.OutlineColour(), 0u);

    gradient.Stops().emplace_back(0xFF, 0x10, 0x20, 0x30, 0.25);
    ASSERT_EQ(gradient.Stops().size(), 1u);
    const auto& stop = gradient.Stops()[0];
    EXPECT_EQ(stop.A, 0xFF);
    EXPECT_EQ(stop.R, 0x10);
    EXPECT_EQ(stop.G, 0x20);
    EXPECT_EQ(stop.B, 0x30);
    EXPECT_EQ(stop.Stop, 0.25);
}

TEST(SpectrumGradientTest, StopsAreCopiedNotShared) {
    SpectrumGradient a;
    a.SetStops({{1, 2, 3, 4, 0.0}, {5, 6, 7, 8, 1.0}});
    SpectrumGradient b = a;
    b.Stops()[0].R = 99;
    EXPECT_EQ(a.Stops()[0].R, 2);

    b.SetOutlineColour(0x00FF00C0);  // green, alpha 0xC0
    // Shifting 0x00FF00C0 right by 16 leaves 0x00FF, so green sits in bits 16 to 23 and alpha in
    // the lowest 8.
    EXPECT_EQ((b.OutlineColour() >> 16) & 0xFF, 0xFFu);
    EXPECT_EQ(b.OutlineColour() & 0xFF, 0xC0u);
    EXPECT_EQ(a.OutlineColour(), 0u);
}

}  // namespace
