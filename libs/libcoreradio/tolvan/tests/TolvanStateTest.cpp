// Records derived from the client's parameters: sample-rate record, down-converter settings,
// packets per block and the RF band record.
#include <gtest/gtest.h>

#include "tolvan/src/quensa_apiService_tolvan_state.h"

namespace {

// Each row goes through initFsFreqDependentState and every field is compared. The first two rates
// lie either side of a limit: 252 samples × 7992 packets per second is exactly 2013984, so one
// more hertz must move on to 336 samples. From 6e6 upwards the rows expect three packets per
// microframe, which triples the limit for each packet size.
TEST(ReceiverState, SampleRateRecordFollowsThePacketLimits) {
    struct Case {
        double fsHz;
        bool lowIf;
        int32_t samples;
        uint8_t alt;
        int32_t three;
        int32_t divider;
        int32_t synth;
    };
    const Case cases[] = {
        {2013984, false, 252, 2, 0, 16, 4}, {2013985, false, 336, 2, 0, 16, 4},
        {6e6, false, 252, 1, 1, 6, 5},      {8e6, false, 336, 1, 1, 4, 6},
        {9e6, false, 384, 1, 1, 4, 7},      {10e6, false, 504, 1, 1, 4, 7},
        {2e6, true, 504, 2, 0, 16, 4},      {8.192e6, true, 504, 1, 1, 4, 7},
    };
    for (const Case& c : cases) {
        tolvan_FsDependentParamsT r;
        // ASSERT ends the whole test on a failing status, so the checks below never read a record
        // that was not filled in.
        ASSERT_EQ(initFsFreqDependentState({}, c.fsHz, c.lowIf, r), 0u) << c.fsHz;
        EXPECT_EQ(r.samplesPerPacket, c.samples) << c.fsHz;
        EXPECT_EQ(r.usbAltSetting, c.alt) << c.fsHz;
        EXPECT_EQ(r.threePerMicroframe, c.three) << c.fsHz;
        EXPECT_EQ(r.fsDivider, c.divider) << c.fsHz;
        EXPECT_EQ(r.fsSynthSetting, c.synth) << c.fsHz;
        // The limit is a negative count stored unsigned: at 6e6 Hz it is -180000, held as
        // 4294787296.
        EXPECT_EQ(r.syncWrapLimit, uint32_t(-roundDblToInt(c.fsHz * 0.03))) << c.fsHz;
    }
    tolvan_FsDependentParamsT r;
    quensa_api_TimedErrorInfoT error{};
    // 12.1e6 lies above 3 × 504 × 7992 = 12083904, the most that the largest packet size can
    // carry, so status 3 and a message in the caller's error record are expected.
    EXPECT_EQ(initFsFreqDependentState({.lastError = &error}, 12.1e6, false, r), 3u);
    EXPECT_STREQ(error.message, "fsMHz out of range 12.100");
    EXPECT_EQ(initFsFreqDependentState({.bulkMode = true}, 2e6, false, r), 0u);
    // Bulk mode replaces the alternate setting: the table expects 2 for rates this low, but here
    // it must be 3.
    EXPECT_EQ(r.usbAltSetting, 3);
}

TEST(ReceiverState, DownConverterSettingsFollowRateBandwidthAndIf) {
    struct Case {
        double fsMHz;
        uint32_t bw;
        int32_t ifType;
        bool hdr;
        bool masterSlave;
        int32_t enable, decM, outScale, adsbEn, ionly;
        double lowIf;
    };
    // In the enabled rows the rate, bandwidth and IF together select the decimation. At 2.0 MHz
    // and IF 450, bandwidth 200 gives a factor of 4 and 600 gives 2, while 1536 leaves the
    // converter off and sets Ionly instead. The returned IF can differ from the nominal one: 1620
    // yields 1580000 Hz, and 2048 yields a quarter of the sample rate.
    const Case cases[] = {
        {8.0, 1536, 2048, false, false, 1, 4, 2, 1, 0, 2000000},
        {8.192, 1536, 2048, false, false, 1, 4, 2, 0, 0, 2048000},
        {8.0, 5000, 2048, false, false, 1, 4, 2, 1, 0, 2000000},
        {2.0, 200, 450, false, false, 1, 4, 2, 0, 0, 450000},
        {2.0, 600, 450, false, false, 1, 2, 1, 0, 0, 450000},
        {6.0, 1536, 1620, false, false, 1, 3, 3, 0, 0, 1580000},
        {6.0, 1536, 0, false, false, 0, 1, 0, 0, 0, 0},
        {2.0, 1536, 450, false, false, 0, 1, 0, 0, 1, 450000},
        {6.0, 8000, 0, true, false, 1, 3, 3, 0, 0, 0},
        {8.0, 8000, 0, true, false, 1, 4, 2, 0, 0, 0},
        {6.0, 1536, 0, false, true, 1, 3, 3, 0, 0, 1580000},
        {8.0, 5000, 0, false, true, 1, 4, 2, 1, 0, 2000000},
    };
    for (const Case& c : cases) {
        tolvan_DownConvertStateT s;
        tolvan_StateContextT context;
        context.masterSlave = c.masterSlave;
        const tolvan_LowIfT lowIf = initDownConverterState(context, 1, c.hdr, c.fsMHz, c.bw, c.ifType, 0, s);
        SCOPED_TRACE(testing::Message() << c.fsMHz << " " << c.bw << " " << c.ifType);
        EXPECT_EQ(s.Enable, c.enable);
        EXPECT_EQ(s.DecM, c.decM);
        EXPECT_EQ(s.OutScale, c.outScale);
        EXPECT_EQ(s.adsbEn, c.adsbEn);
        EXPECT_EQ(s.Ionly[0], c.ionly);
        EXPECT_EQ(s.Ionly[1], c.ionly);
        EXPECT_EQ(lowIf.lowIfHz, c.lowIf);
        // The conditional binds looser than ||, so any one of the three conditions gives 1. Lif is
        // therefore expected even where Enable is 0 (2.0 MHz, 1536, 450) or the returned IF is 0
        // (the hdr rows).
        EXPECT_EQ(s.Lif, c.hdr || c.masterSlave || c.ifType != 0 ? 1 : 0);
    }
}

TEST(ReceiverState, PacketsPerBlockCoverTheDecimation) {
    struct Case {
        int32_t enable, decM;
        uint8_t on, factor;
        int32_t count;
    };
    // With the converter enabled, each expected count is a multiple of decM, such as 24 for 3 and
    // 16 for 2; with it disabled, the count is 4 whatever the factor.
    const Case cases[] = {{1, 3, 1, 32, 24}, {0, 1, 1, 1, 4},  {1, 4, 0, 0, 4}, {0, 1, 0, 0, 4},
                          {1, 3, 0, 0, 3},   {1, 2, 1, 8, 16}, {1, 3, 1, 3, 3}, {0, 1, 1, 16, 4}};
    for (const Case& c : cases) {
        tolvan_DownConvertStateT s;
        s.Enable = c.enable;
        s.DecM = c.decM;
        tolvan_FsDependentParamsT r;
        int32_t count = 0;
        initNumActivePackets(s, {c.on, c.factor, 2}, count, 6, r);
        EXPECT_EQ(count, c.count);
        // The 6 passed in acts as a floor for the record only: a count of 4 is stored as 6 while
        // count itself stays 4, and 24 is stored unchanged.
        EXPECT_EQ(r.NumActivePackets, std::max(c.count, 6));
    }
}

TEST(ReceiverState, RfBandRecordAndUpConversionLo) {
    tolvan_RfDependentParamsT r;
    // Both variables are passed to every call below and keep their values between calls, so the
    // order of the calls matters.
    int32_t lo = 120000000, flag = 0;
    ASSERT_EQ(initRfFreqDependentState({}, 1, 374999999, 1, false, r, lo, flag), 0u);
    EXPECT_EQ(lo, 120000000);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(r.loOffsetHz, -120e6);
    EXPECT_EQ(r.bandType, 3);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 375000000, 1, false, r, lo, flag), 0u);
    // One hertz above the previous call, the LO moves from 120 to 144 MHz and the flag is raised;
    // 395 MHz then moves it to 168 MHz.
    EXPECT_EQ(lo, 144000000);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 395000000, 1, false, r, lo, flag), 0u);
    EXPECT_EQ(lo, 168000000);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 10e6, 1, false, r, lo, flag), 0u);
    // The offset is positive here, negative at 374999999 Hz and zero at 100 MHz.
    EXPECT_EQ(r.loOffsetHz, 120e6);
    EXPECT_EQ(r.rfCode, 5);
    EXPECT_EQ(r.lnaWeight, 19);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 100e6, 1, false, r, lo, flag), 0u);
    EXPECT_EQ(r.loOffsetHz, 0.0);
    EXPECT_EQ(r.loMultiplier, 32);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 2e9, 1, false, r, lo, flag), 0u);
    EXPECT_EQ(r.bandType, 5);
    EXPECT_EQ(r.fineBand, 13);
    // 2e9 was accepted just above, so the upper limit is inclusive; one hertz more, or a negative
    // frequency, returns status 3.
    EXPECT_EQ(initRfFreqDependentState({}, 1, 2000000001, 1, false, r, lo, flag), 3u);
    EXPECT_EQ(initRfFreqDependentState({}, 1, -1, 1, false, r, lo, flag), 3u);
    // Edges of the tuner band code below 60 MHz, and TolvanC's own map row at 55 MHz.
    ASSERT_EQ(initRfFreqDependentState({}, 1, 11.999e6, 0, false, r, lo, flag), 0u);
    EXPECT_EQ(r.rfCode, 5);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 12e6, 0, false, r, lo, flag), 0u);
    EXPECT_EQ(r.rfCode, 13);
    ASSERT_EQ(initRfFreqDependentState({}, 1, 29.9995e6, 0, false, r, lo, flag), 0u);
    EXPECT_EQ(r.rfCode, 0);
    ASSERT_EQ(initRfFreqDependentState({.hwVersion = 6}, 1, 55e6, 0, false, r, lo, flag), 0u);
    // Only hwVersion differs between this call and the next, so the change from row 4 to row 0
    // comes from the hardware version and not the frequency.
    EXPECT_EQ(r.tolvanBRow, 4);
    ASSERT_EQ(initRfFreqDependentState({.hwVersion = 255}, 1, 55e6, 0, false, r, lo, flag), 0u);
    EXPECT_EQ(r.tolvanBRow, 0);
}

}  // namespace
