/*
 * Checks plain data records: what a new one holds, that constructor arguments land in the right
 * property, and how a stored server presents its password. A text that was never set is absent
 * rather than an empty string, so code reading a new record has to test for it first.
 */
#include <gtest/gtest.h>

#include "Veltrix.Shared/AvailableDeviceModel.h"
#include "Veltrix.Shared/AvailableServerModel.h"
#include "Veltrix.Shared/Band.h"
#include "Veltrix.Shared/FilterPreset.h"
#include "Veltrix.Shared/WaterfallPaletteModel.h"

namespace {

TEST(ValueRecordsTest, NewRecordsAreEmptyZeroAndFalse) {
    const AvailableDeviceModel device;
    EXPECT_FALSE(device.DisplayName());
    EXPECT_FALSE(device.Id());
    EXPECT_EQ(device.Breadcrum(), 0u);
    EXPECT_EQ(device.DeviceType(), 0);
    EXPECT_FALSE(device.TolvanN());

    const AvailableServerModel server;
    EXPECT_EQ(server.Port(), 0);
    EXPECT_FALSE(server.Password());
    EXPECT_FALSE(server.PasswordModified());

    const Band band;
    // A new band already counts as HamLower, so its group alone does not show that it was never
    // filled in.
    EXPECT_EQ(band.Group(), Band::Groups::HamLower);
    EXPECT_FALSE(band.Name());
    EXPECT_EQ(band.SampleRateHz(), 0.0);
    EXPECT_FALSE(band.InUse());

    EXPECT_FALSE(WaterfallPaletteModel().Palettes());
    EXPECT_FALSE(WaterfallPaletteItemModel().Colours());
}

TEST(ValueRecordsTest, BandConstructorStoresEachArgumentInItsProperty) {
    // Arguments of like type get different values, such as 2000000.0 for the sample rate and
    // 1536000.0 for the bandwidth, so a swapped pair fails the checks below.
    const Band band(Band::Groups::Broadcast, "FM", 87500000, 2000000.0, 1536000.0, 98000000, Demodulator::WFM,
                    IARU::Region::Americas, true);
    EXPECT_EQ(band.Group(), Band::Groups::Broadcast);
    EXPECT_EQ(band.Name(), "FM");
    EXPECT_EQ(band.StartFrequencyHz(), 87500000u);
    EXPECT_EQ(band.SampleRateHz(), 2000000.0);
    EXPECT_EQ(band.BandwidthHz(), 1536000.0);
    EXPECT_EQ(band.HdrCenterFrequency(), 98000000u);
    EXPECT_EQ(band.Demodulator(), Demodulator::WFM);
    EXPECT_EQ(band.IARURegion(), IARU::Region::Americas);
    EXPECT_TRUE(band.InUse());

    const FilterPreset preset({"Narrow", "Wide"}, {6000, 12500}, 9000, "Wide", "Narrow");
    EXPECT_EQ(preset.FilterBandwidth()[1], 12500u);
    EXPECT_EQ(preset.SelectedFilterItem(), "Wide");
}

TEST(ValueRecordsTest, StoredServerShowsAStandInNeverThePasswordValue) {
    const auto withPassword = AvailableServerModel::FromStored("Roof", "192.168.7.2", "roof.lan", 50000, "op",
                                                               "c2GcbvW5VDrke7r=", true);
    // Password gives a fixed word, which shows that a password is stored without revealing the
    // stored text; that text comes back from HashedPassword.
    EXPECT_EQ(withPassword.Password(), "placeholder");
    EXPECT_EQ(withPassword.HashedPassword(), "c2GcbvW5VDrke7r=");
    EXPECT_EQ(withPassword.DisplayNameList(), "Roof");
    EXPECT_EQ(withPassword.Port(), 50000);
    EXPECT_FALSE(withPassword.PasswordModified());

    const auto without = AvailableServerModel::FromStored("Shed", "10.0.0.9", "", 50001, "", "", false);
    // With nothing stored, Password is an empty string here, not absent as in a new record.
    EXPECT_EQ(without.Password(), "");
}

}  // namespace
