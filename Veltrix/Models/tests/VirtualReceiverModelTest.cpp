/*
 * Checks that a newly constructed virtual receiver model holds zero, false or absent values, and
 * that two of its setters take effect.
 */
#include "Veltrix/Models/VirtualReceiverModel.h"

#include <gtest/gtest.h>

namespace {

// Its controller gives every value; the model itself starts from nothing.
TEST(VirtualReceiverModelTest, NewModelIsAllZeroFalseOrAbsent) {
    VirtualReceiverModel model;
    EXPECT_FALSE(model.ControlExpanderOpen());
    EXPECT_FALSE(model.RdsDecoderEnable());
    EXPECT_EQ(model.AudioVolumePercent(), 0u);
    EXPECT_EQ(model.AuxDisplayFftSize(), 0u);
    EXPECT_EQ(model.ViewScale(), 0.0f);
    EXPECT_EQ(static_cast<int32_t>(model.Demodulator()), 0);
    EXPECT_FALSE(model.CustomFilterBandwidths());

    // An empty map still counts as present, which differs from the absent map of a new model.
    model.SetCustomFilterBandwidths(CustomFilterBandwidthMap{});
    model.SetAudioAgcProfile(AudioAgcProfileType::Medium);
    EXPECT_TRUE(model.CustomFilterBandwidths());
    EXPECT_EQ(model.AudioAgcProfile(), AudioAgcProfileType::Medium);
}

}  // namespace
