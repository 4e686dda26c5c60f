/*
 * Checks the pool that hands out one-bit identifiers and the names built from them. The pool tests
 * each start with their own empty pool, so they can run in any order, while the names come from
 * static functions that need no pool.
 */
#include "Veltrix/Controllers/VrxIdentifierHelper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

uint32_t Bits(VrxIdentifier id) {
    return static_cast<uint32_t>(id);
}

TEST(VrxIdentifierHelperTest, HandsOutTheLowestFreeIdentifierAndNoneWhenAllNineAreTaken) {
    VrxIdentifierHelper pool;
    std::vector<uint32_t> handedOut;
    // Ten calls for nine bits: the last must return 0 without throwing, and 1 + 2 + ... + 256 =
    // 0x1FF.
    for (int i = 0; i < 10; ++i) {
        handedOut.push_back(Bits(pool.AllocateIdentifier()));
    }
    EXPECT_EQ(handedOut, (std::vector<uint32_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 0}));
    EXPECT_EQ(Bits(pool.AllocatedIds()), 0x1FFu);

    // Freed lowest first, so a pool that reused its latest release would wrongly return Five here.
    pool.ReleaseIdentifier(VrxIdentifier::One);
    pool.ReleaseIdentifier(VrxIdentifier::Five);
    EXPECT_EQ(pool.AllocateIdentifier(), VrxIdentifier::One);
    EXPECT_EQ(pool.AllocateIdentifier(), VrxIdentifier::Five);
}

TEST(VrxIdentifierHelperTest, ReleasingWhatIsNotAllocatedThrowsAndChangesNothing) {
    VrxIdentifierHelper pool;
    pool.AllocateIdentifier();
    pool.AllocateIdentifier();
    pool.ReleaseIdentifier(VrxIdentifier::Zero);
    // Caught by hand because the message is checked as well as the type.
    try {
        pool.ReleaseIdentifier(VrxIdentifier::Zero);
        FAIL() << "a second release must throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Identifier is not allocated");
    }
    // A set with one allocated and one free bit is not completely allocated either.
    EXPECT_THROW(pool.ReleaseIdentifier(static_cast<VrxIdentifier>(1 | 2)), std::invalid_argument);
    // Bit 2 must survive the refused release of 1 | 2; clearing the allocated part before throwing
    // would leave 0.
    EXPECT_EQ(pool.AllocatedIds(), VrxIdentifier::One);

    // None holds no bits, so releasing it is accepted and changes nothing.
    EXPECT_NO_THROW(pool.ReleaseIdentifier(VrxIdentifier::None));
    EXPECT_EQ(pool.AllocatedIds(), VrxIdentifier::One);
}

TEST(VrxIdentifierHelperTest, NamesFollowTheBitAndTheParentPath) {
    EXPECT_EQ(VrxIdentifierHelper::DisplayName(VrxIdentifier::Zero), "VRX0");
    EXPECT_EQ(VrxIdentifierHelper::DisplayName(VrxIdentifier::Eight), "VRX8");
    EXPECT_EQ(VrxIdentifierHelper::SourceName(DeviceIdentifier::Primary, VrxIdentifier::Zero),
              "Primary SP-VRX0");
    EXPECT_EQ(VrxIdentifierHelper::SourceName(DeviceIdentifier::Secondary, VrxIdentifier::Eight),
              "Secondary SP-VRX8");
}

}  // namespace
