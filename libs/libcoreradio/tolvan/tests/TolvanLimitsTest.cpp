// Limits of the client's parameters: both sides of each limit, the first violation winning, and
// the LNA-state limits of a running tuner.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan_limits.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

// The parameters a device's command block starts with.
quensa_api_DevParamsT DefaultDevice() {
    // The other fields pass as value-initialised. The sample rate has a range that starts at 2
    // MHz, and this value sits exactly on that lower limit, so the unchanged block tests the limit
    // as well.
    quensa_api_DevParamsT p{};
    p.fsFreq.fsHz = 2000000.0;
    return p;
}

// A block that passes on the models tested here, so a case that changes one field can only fail
// because of that field. The tolvanD and tolvanF fields are checked even when the context names
// another model, which is why they need valid values too.
quensa_api_RxChannelParamsT DefaultChannel() {
    quensa_api_RxChannelParamsT p{};
    p.bwType = 200;
    p.loMode = 1;
    // gRdB must lie between minGr and 59, so these two fields belong together: changing minGr
    // moves the lower end of the range that 50 has to fit.
    p.gain.gRdB = 50;
    p.gain.minGr = 20;
    p.rfFreq.rfHz = 200e6;
    p.dcOffsetTuner.dcCal = 3;
    p.dcOffsetTuner.trackTime = 1;
    p.dcOffsetTuner.refreshRateTime = 2048;
    p.dcOffset.DCenable = 1;
    p.dcOffset.IQenable = 1;
    // Zero is refused for this field (range 1 to 32), so it cannot be left value-initialised.
    p.decimation.decimationFactor = 1;
    p.agc.enable = 2;
    p.agc.setPoint_dBfs = -60;
    // The range is 5 to 6, so zero would be refused here as well.
    p.tolvanD.antennaSel = 5;
    p.tolvanF.hdrBw = 3;
    return p;
}

class LimitsTest : public testing::Test {
protected:
    // The sink is set through a free function and not per log object, so TearDown has to remove
    // it; otherwise messages logged after this test would still go to its sink.
    void SetUp() override { quensa_SetLogSink(sink); }
    void TearDown() override { quensa_SetLogSink(nullptr); }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    // The 2 comes back in the logged text as devIdx2.
    quensa_apiService_tolvan_log log{2};
    quensa_api_TimedErrorInfoT lastError{};
    // The checks report through these two pointers: a violation is logged, which reaches the sink,
    // and is also recorded in lastError. Tests change hwVersion and tolvanEMode in place; the
    // fixture is built anew for each test, so such changes do not carry over.
    tolvan_LimitContext context{quensa_api_Hw_TolvanB, 0, &log, &lastError};
};

// One row of a limit table: `change` alters a fresh default block, and `message` is the exact text
// expected in lastError.
template <typename Params>
struct LimitCase {
    const char* name;
    std::function<void(Params&)> change;
    // Empty: the parameters pass.
    std::string message;
};

// Runs each row on its own default block and looks for a refusal in three places: the return
// value, lastError and the log. A row on a limit and one just past it pin down an inclusive range,
// such as fsHz 10000000 accepted and 10000001 refused.
TEST_F(LimitsTest, DeviceParametersOnBothSidesOfEachLimit) {
    using P = quensa_api_DevParamsT;
    // The expected texts also fix the number format: doubles have six decimals, and the unsigned
    // mode is printed as signed, so a value with all bits set reads -1.
    const std::vector<LimitCase<P>> cases = {
        {"defaults", [](P&) {}, ""},
        {"ppm -1000", [](P& p) { p.ppm = -1000.0; }, ""},
        {"ppm 1000", [](P& p) { p.ppm = 1000.0; }, ""},
        {"ppm above", [](P& p) { p.ppm = 1000.5; },
         "ppm out of range (-1000.000000:1000.000000) = 1000.500000"},
        {"ppm below", [](P& p) { p.ppm = -1001.0; },
         "ppm out of range (-1000.000000:1000.000000) = -1001.000000"},
        {"fs 10 MHz", [](P& p) { p.fsFreq.fsHz = 10e6; }, ""},
        {"fs below 2 MHz", [](P& p) { p.fsFreq.fsHz = 1999999.0; },
         "fsFreq fsHz out of range (2000000.000000:10000000.000000) = 1999999.000000"},
        {"fs above 10 MHz", [](P& p) { p.fsFreq.fsHz = 10000001.0; },
         "fsFreq fsHz out of range (2000000.000000:10000000.000000) = 10000001.000000"},
        {"fs syncUpdate", [](P& p) { p.fsFreq.syncUpdate = 2; }, "fsFreq syncUpdate out of range (0:1) = 2"},
        {"reCal", [](P& p) { p.fsFreq.reCal = 2; }, "fsFreq reCal out of range (0:1) = 2"},
        {"mode bulk", [](P& p) { p.mode = 1; }, ""},
        {"mode", [](P& p) { p.mode = 2; }, "mode out of range (0:1) = 2"},
        {"mode negative", [](P& p) { p.mode = static_cast<uint32_t>(-1); }, "mode out of range (0:1) = -1"},
        {"B dab notch", [](P& p) { p.tolvanB.rfDabNotchEnable = 2; },
         "tolvanB rfDabNotchEnable out of range (0:1) = 2"},
        {"B notch", [](P& p) { p.tolvanB.rfNotchEnable = 2; },
         "tolvanB rfNotchEnable out of range (0:1) = 2"},
        {"D ref out", [](P& p) { p.tolvanD.extRefOutputEn = 2; },
         "tolvanD extRefOutputEn out of range (0:1) = 2"},
        {"E ref out", [](P& p) { p.tolvanE.extRefOutputEn = 2; },
         "tolvanE extRefOutputEn out of range (0:1) = 2"},
        {"F hdr", [](P& p) { p.tolvanF.hdrEnable = 2; }, "tolvanF hdrEnable out of range (0:1) = 2"},
        {"F bias-T", [](P& p) { p.tolvanF.biasTEnable = 2; }, "tolvanF biasTEnable out of range (0:1) = 2"},
        {"F dab notch", [](P& p) { p.tolvanF.rfDabNotchEnable = 2; },
         "tolvanF rfDabNotchEnable out of range (0:1) = 2"},
        {"F notch", [](P& p) { p.tolvanF.rfNotchEnable = 2; },
         "tolvanF rfNotchEnable out of range (0:1) = 2"},
        {"F antenna 2", [](P& p) { p.tolvanF.antennaSel = 2; }, ""},
        {"F antenna 3", [](P& p) { p.tolvanF.antennaSel = 3; }, "tolvanF antennaSel out of range (0:2) = 3"},
        {"first violation wins",
         [](P& p) {
             // Both values are out of range, yet only mode is reported: the check stops at the
             // first violation and tests mode before the antenna of tolvanF. Reordering the checks
             // would change the error a client sees.
             p.mode = 5;
             p.tolvanF.antennaSel = 9;
         },
         "mode out of range (0:1) = 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P params = DefaultDevice();
        c.change(params);
        // Taken after the change and compared after the call: the check may only read the block,
        // whether it accepts or refuses it. A check that clamped a value would fail here.
        const P before = params;
        // The error record and the sink keep their contents between rows. Without emptying them, a
        // message from the previous row could hide a missing one or spoil the line count.
        lastError = {};
        sink->clear();
        const uint32_t result = checkDeviceParamLimits(context, params);
        EXPECT_EQ(std::memcmp(&before, &params, sizeof(P)), 0);
        if (c.message.empty()) {
            EXPECT_EQ(result, 0u);
            // An accepted block must leave no trace in the log either.
            EXPECT_TRUE(sink->lines().empty());
            continue;
        }
        // The refusal code is the same for each field; only the message tells them apart.
        EXPECT_EQ(result, 3u);
        EXPECT_EQ(std::string(lastError.message), c.message);
        EXPECT_STREQ(lastError.function, "checkDeviceParamLimits");
        // The line moves with edits and the time with the clock, so the test only asks that both
        // are filled in.
        EXPECT_GT(lastError.line, 0);
        EXPECT_GT(lastError.time, 0u);
        // An ASSERT, because the next check reads element 0. A failure here ends the whole test
        // and the remaining rows are not run.
        ASSERT_EQ(sink->lines().size(), 1u);
        // Searches inside the line, so whatever stands before the device index is free to vary.
        EXPECT_NE(sink->lines()[0].text.find(
                      ": devIdx2: quensa_apiService_tolvan: checkDeviceParamLimits: ERROR: " + c.message),
                  std::string::npos);
    }
}

// In master mode the check accepts exact rates and not an interval; the three rates also lie
// inside the general range of 2 to 10 MHz.
TEST_F(LimitsTest, MasterModeAcceptsOnlyTheThreePairRates) {
    context.hwVersion = quensa_api_Hw_TolvanE;
    context.tolvanEMode = quensa_api_TolvanEMode_AsMaster;
    for (double fs : {6e6, 8e6, 8.192e6}) {
        quensa_api_DevParamsT params = DefaultDevice();
        params.fsFreq.fsHz = fs;
        EXPECT_EQ(checkDeviceParamLimits(context, params), 0u) << fs;
    }
    quensa_api_DevParamsT params = DefaultDevice();
    // 7 MHz is inside the general range, so only the master rule can refuse it.
    params.fsFreq.fsHz = 7e6;
    EXPECT_EQ(checkDeviceParamLimits(context, params), 3u);
    EXPECT_STREQ(
        lastError.message,
        "fsFreq fsHz out of range for master/slave mode(6000000.0 or 8000000.0 or 8192000.0) = 7000000.0");
    // The same block now passes with the same model, so the refusal came from the mode.
    context.tolvanEMode = quensa_api_TolvanEMode_TwoTuners;
    EXPECT_EQ(checkDeviceParamLimits(context, params), 0u);
}

// Works like the device test, but the messages begin with the tuner number. The range of gRdB is
// not fixed: its lower end is the block's own minGr, so with minGr 20 a value of 19 is refused and
// the message shows (20:59).
TEST_F(LimitsTest, TunerParametersOnBothSidesOfEachLimit) {
    using P = quensa_api_RxChannelParamsT;
    // The context stays at TolvanB for all rows, which gives the LNA limit of 9. The fields of the
    // other models are checked all the same.
    const std::vector<LimitCase<P>> cases = {
        {"defaults", [](P&) {}, ""},
        {"bw 8000", [](P& p) { p.bwType = 8000; }, ""},
        {"bw", [](P& p) { p.bwType = 8001; }, "Tuner2: bwType out of range (0:8000) = 8001"},
        {"bw negative", [](P& p) { p.bwType = static_cast<uint32_t>(-5); },
         "Tuner2: bwType out of range (0:8000) = -5"},
        {"if -1", [](P& p) { p.ifType = -1; }, ""},
        {"if -2", [](P& p) { p.ifType = -2; }, "Tuner2: ifType out of range (-1:2048) = -2"},
        {"if 2049", [](P& p) { p.ifType = 2049; }, "Tuner2: ifType out of range (-1:2048) = 2049"},
        {"lo 0 passes here", [](P& p) { p.loMode = 0; }, ""},
        {"lo 5", [](P& p) { p.loMode = 5; }, "Tuner2: loMode out of range (0:4) = 5"},
        {"minGr 21", [](P& p) { p.gain.minGr = 21; }, "Tuner2: gain minGr out of range (0:20) = 21"},
        {"gRdB at minGr", [](P& p) { p.gain.gRdB = 20; }, ""},
        {"gRdB below minGr", [](P& p) { p.gain.gRdB = 19; }, "Tuner2: gain gRdB out of range (20:59) = 19"},
        {"gRdB 59", [](P& p) { p.gain.gRdB = 59; }, ""},
        {"gRdB 60", [](P& p) { p.gain.gRdB = 60; }, "Tuner2: gain gRdB out of range (20:59) = 60"},
        {"gRdB negative with minGr 0",
         [](P& p) {
             // With minGr 0 the lower end of the range drops to 0, so -1 is the first value below
             // it. The message must show the lowered range and the negative number.
             p.gain.minGr = 0;
             p.gain.gRdB = -1;
         },
         "Tuner2: gain gRdB out of range (0:59) = -1"},
        {"gain sync", [](P& p) { p.gain.syncUpdate = 2; }, "Tuner2: gain syncUpdate out of range (0:1) = 2"},
        {"LNA 9", [](P& p) { p.gain.LNAstate = 9; }, ""},
        {"LNA 10", [](P& p) { p.gain.LNAstate = 10; }, "Tuner2: gain LNAstate out of range (0:9) = 10"},
        {"rf 2 GHz", [](P& p) { p.rfFreq.rfHz = 2e9; }, ""},
        {"rf above", [](P& p) { p.rfFreq.rfHz = 2000000001.0; },
         "Tuner2: rfFreq rfHz out of range (0.000000:2000000000.000000) = 2000000001.000000"},
        {"rf negative", [](P& p) { p.rfFreq.rfHz = -1.0; },
         "Tuner2: rfFreq rfHz out of range (0.000000:2000000000.000000) = -1.000000"},
        {"rf sync", [](P& p) { p.rfFreq.syncUpdate = 2; },
         "Tuner2: rfFreq syncUpdate out of range (0:1) = 2"},
        {"dcCal 5", [](P& p) { p.dcOffsetTuner.dcCal = 5; }, ""},
        {"dcCal 6", [](P& p) { p.dcOffsetTuner.dcCal = 6; },
         "Tuner2: dcOffsetTuner dcCal out of range (0:5) = 6"},
        {"speedUp", [](P& p) { p.dcOffsetTuner.speedUp = 2; },
         "Tuner2: dcOffsetTuner speedUp out of range (0:1) = 2"},
        {"track 63", [](P& p) { p.dcOffsetTuner.trackTime = 63; }, ""},
        {"track 64", [](P& p) { p.dcOffsetTuner.trackTime = 64; },
         "Tuner2: dcOffsetTuner trackTime out of range (0:63) = 64"},
        {"track negative", [](P& p) { p.dcOffsetTuner.trackTime = -1; },
         "Tuner2: dcOffsetTuner trackTime out of range (0:63) = -1"},
        {"refresh 4095", [](P& p) { p.dcOffsetTuner.refreshRateTime = 4095; }, ""},
        {"refresh 4096", [](P& p) { p.dcOffsetTuner.refreshRateTime = 4096; },
         "Tuner2: dcOffsetTuner refreshRateTime out of range (0:4095) = 4096"},
        {"DC", [](P& p) { p.dcOffset.DCenable = 2; }, "Tuner2: dcOffset DCenable out of range (0:1) = 2"},
        {"IQ", [](P& p) { p.dcOffset.IQenable = 2; }, "Tuner2: dcOffset IQenable out of range (0:1) = 2"},
        {"decimation 32", [](P& p) { p.decimation.decimationFactor = 32; }, ""},
        {"decimation 0", [](P& p) { p.decimation.decimationFactor = 0; },
         "Tuner2: decimation decimationFactor out of range (1:32) = 0"},
        {"decimation 33", [](P& p) { p.decimation.decimationFactor = 33; },
         "Tuner2: decimation decimationFactor out of range (1:32) = 33"},
        {"wideband 3", [](P& p) { p.decimation.wideBandSignal = 3; },
         "Tuner2: decimation wideBandSignal out of range (0:2) = 3"},
        {"agc 4", [](P& p) { p.agc.enable = 4; }, ""},
        {"agc 5", [](P& p) { p.agc.enable = 5; }, "Tuner2: agc enable out of range (0:4) = 5"},
        {"agc sync", [](P& p) { p.agc.syncUpdate = 2; }, "Tuner2: agc syncUpdate out of range (0:1) = 2"},
        {"set point -72", [](P& p) { p.agc.setPoint_dBfs = -72; }, ""},
        {"set point -73", [](P& p) { p.agc.setPoint_dBfs = -73; },
         "Tuner2: agc setPoint_dBfs out of range (-72:0) = -73"},
        {"set point 1", [](P& p) { p.agc.setPoint_dBfs = 1; },
         "Tuner2: agc setPoint_dBfs out of range (-72:0) = 1"},
        {"B bias-T", [](P& p) { p.tolvanB.biasTEnable = 2; },
         "Tuner2: tolvanB biasTEnable out of range (0:1) = 2"},
        {"D bias-T", [](P& p) { p.tolvanD.biasTEnable = 2; },
         "Tuner2: tolvanD biasTEnable out of range (0:1) = 2"},
        {"D notch", [](P& p) { p.tolvanD.rfNotchEnable = 2; },
         "Tuner2: tolvanD rfNotchEnable out of range (0:1) = 2"},
        {"D AM port", [](P& p) { p.tolvanD.amPortSel = 2; },
         "Tuner2: tolvanD amPortSel out of range (0:1) = 2"},
        {"D antenna 6", [](P& p) { p.tolvanD.antennaSel = 6; }, ""},
        {"D antenna 0", [](P& p) { p.tolvanD.antennaSel = 0; },
         "Tuner2: tolvanD antennaSel out of range (5:6) = 0"},
        {"D antenna 7", [](P& p) { p.tolvanD.antennaSel = 7; },
         "Tuner2: tolvanD antennaSel out of range (5:6) = 7"},
        {"E bias-T", [](P& p) { p.tolvanE.biasTEnable = 2; },
         "Tuner2: tolvanE biasTEnable out of range (0:1) = 2"},
        {"E AM port", [](P& p) { p.tolvanE.tuner1AmPortSel = 2; },
         "Tuner2: tolvanE tuner1AmPortSel out of range (0:1) = 2"},
        {"E AM notch", [](P& p) { p.tolvanE.tuner1AmNotchEnable = 2; },
         "Tuner2: tolvanE tuner1AmNotchEnable out of range (0:1) = 2"},
        {"E notch", [](P& p) { p.tolvanE.rfNotchEnable = 2; },
         "Tuner2: tolvanE rfNotchEnable out of range (0:1) = 2"},
        {"E dab notch", [](P& p) { p.tolvanE.rfDabNotchEnable = 2; },
         "Tuner2: tolvanE rfDabNotchEnable out of range (0:1) = 2"},
        {"F hdr bw 3", [](P& p) { p.tolvanF.hdrBw = 3; }, ""},
        {"F hdr bw 4", [](P& p) { p.tolvanF.hdrBw = 4; }, "Tuner2: tolvanF hdrBw out of range (0:3) = 4"},
        {"first violation wins",
         [](P& p) {
             // dcCal is assigned first, but bwType is reported: the order of the tests inside
             // checkTunerParamLimits decides, not the order in which a client fills the fields.
             p.dcOffsetTuner.dcCal = 9;
             p.bwType = 9000;
             p.tolvanF.hdrBw = 9;
         },
         "Tuner2: bwType out of range (0:8000) = 9000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P params = DefaultChannel();
        c.change(params);
        lastError = {};
        sink->clear();
        // The last argument is the tuner number, which becomes the prefix "Tuner2: " of the
        // expected messages.
        const uint32_t result = checkTunerParamLimits(context, params, 2);
        if (c.message.empty()) {
            EXPECT_EQ(result, 0u);
            continue;
        }
        EXPECT_EQ(result, 3u);
        EXPECT_EQ(std::string(lastError.message), c.message);
        EXPECT_STREQ(lastError.function, "checkTunerParamLimits");
        // A count of one shows that the violation was logged and not repeated.
        ASSERT_EQ(sink->count("checkTunerParamLimits: ERROR: " + c.message), 1u);
    }
}

// Only hwVersion and the LNA state change between rows; the frequency stays at the default 200
// MHz. Each limit is tried at its largest value and one above it.
TEST_F(LimitsTest, StartLimitOfTheLnaStateDependsOnTheModel) {
    struct Row {
        uint8_t hw;
        uint32_t largest;
    };
    for (const Row& row : std::vector<Row>{{quensa_api_Hw_TolvanF, 27},
                                           {quensa_api_Hw_TolvanN, 27},
                                           {quensa_api_Hw_TolvanG, 27},
                                           {quensa_api_Hw_TolvanE, 9},
                                           {quensa_api_Hw_TolvanD, 8},
                                           {quensa_api_Hw_TolvanC, 9},
                                           {quensa_api_Hw_TolvanB, 9},
                                           {quensa_api_Hw_TolvanA, 3}}) {
        // The cast makes the trace show a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(static_cast<int>(row.hw));
        context.hwVersion = row.hw;
        quensa_api_RxChannelParamsT params = DefaultChannel();
        params.gain.LNAstate = static_cast<uint8_t>(row.largest);
        EXPECT_EQ(checkTunerParamLimits(context, params, 1), 0u);
        // One past the limit: for TolvanA this is 4, and the message then reads (0:3) = 4.
        params.gain.LNAstate = static_cast<uint8_t>(row.largest + 1);
        EXPECT_EQ(checkTunerParamLimits(context, params, 1), 3u);
        EXPECT_EQ(std::string(lastError.message),
                  "Tuner1: gain LNAstate out of range (0:" + std::to_string(row.largest) +
                      ") = " + std::to_string(row.largest + 1));
    }
}

// Here the model alone does not settle the limit. Frequency, tuner, AM port and the kind of check
// each change the answer for some model, so the rows come in groups that differ in one of them.
TEST(TolvanLnaLimits, RunningLimitByModelBandAndPort) {
    using C = tolvan_LnaCheck;
    struct Row {
        uint8_t hw;
        uint32_t band;
        // Needed besides the band because limits change inside band 0: TolvanF goes from 18 at
        // 11.9 MHz to 19 at 12.0, and TolvanC from 6 at 49 MHz to 9 at 55.
        double mhz;
        uint32_t tuner;
        // On TolvanE the port counts for tuner 1 only: at 30 MHz selecting it lowers the limit
        // from 6 to 4, while tuner 2 keeps 6.
        uint32_t amPort;
        bool hdr;
        // The two kinds of check can disagree for the same tuner: TolvanA at 300 MHz allows 3 for
        // SetGr and 9 for GainStep.
        C check;
        uint32_t largest;
    };
    // The two rows with hdr set differ only in the check, 21 for SetGr and 26 for GainStep, so a
    // change to one limit must not be copied to the other.
    const std::vector<Row> rows = {
        {quensa_api_Hw_TolvanF, 0, 11.9, 1, 0, false, C::SetGr, 18},
        {quensa_api_Hw_TolvanF, 0, 12.0, 1, 0, false, C::SetGr, 19},
        {quensa_api_Hw_TolvanN, 0, 55.0, 1, 0, false, C::GainStep, 24},
        {quensa_api_Hw_TolvanG, 1, 100.0, 1, 0, false, C::GainStep, 26},
        {quensa_api_Hw_TolvanF, 3, 300.0, 1, 0, false, C::SetGr, 27},
        {quensa_api_Hw_TolvanF, 4, 500.0, 1, 0, false, C::SetGr, 20},
        {quensa_api_Hw_TolvanF, 5, 1500.0, 1, 0, false, C::SetGr, 18},
        {quensa_api_Hw_TolvanF, 1, 100.0, 1, 0, true, C::SetGr, 21},
        {quensa_api_Hw_TolvanF, 1, 100.0, 1, 0, true, C::GainStep, 26},
        {quensa_api_Hw_TolvanE, 0, 30.0, 1, 0, false, C::SetGr, 6},
        {quensa_api_Hw_TolvanE, 0, 30.0, 1, 1, false, C::SetGr, 4},
        {quensa_api_Hw_TolvanE, 0, 30.0, 2, 1, false, C::SetGr, 6},
        {quensa_api_Hw_TolvanE, 5, 1500.0, 1, 0, false, C::SetGr, 8},
        {quensa_api_Hw_TolvanE, 2, 200.0, 1, 0, false, C::SetGr, 9},
        {quensa_api_Hw_TolvanD, 0, 30.0, 1, 1, false, C::SetGr, 4},
        {quensa_api_Hw_TolvanD, 0, 30.0, 1, 0, false, C::SetGr, 8},
        {quensa_api_Hw_TolvanD, 4, 500.0, 1, 0, false, C::SetGr, 5},
        {quensa_api_Hw_TolvanD, 5, 1500.0, 1, 0, false, C::SetGr, 5},
        {quensa_api_Hw_TolvanC, 0, 49.0, 1, 0, false, C::SetGr, 6},
        {quensa_api_Hw_TolvanC, 0, 55.0, 1, 0, false, C::SetGr, 9},
        {quensa_api_Hw_TolvanC, 5, 1500.0, 1, 0, false, C::SetGr, 8},
        {quensa_api_Hw_TolvanB, 0, 30.0, 1, 0, false, C::SetGr, 6},
        {quensa_api_Hw_TolvanB, 5, 1500.0, 1, 0, false, C::SetGr, 8},
        {quensa_api_Hw_TolvanB, 3, 300.0, 1, 0, false, C::SetGr, 9},
        {quensa_api_Hw_TolvanA, 3, 300.0, 1, 0, false, C::GainStep, 9},
        {quensa_api_Hw_TolvanA, 3, 300.0, 1, 0, false, C::SetGr, 3},
    };
    for (const Row& r : rows) {
        // Rows that differ only in tuner, port, hdr or check share the same trace text; the
        // expected limit in the failure helps to tell them apart.
        SCOPED_TRACE(testing::Message()
                     << "hw " << int(r.hw) << " band " << r.band << " " << r.mhz << " MHz");
        // The values are given by position, so they must follow the field order of
        // tolvan_LnaQuery. The table holds MHz and the query takes Hz.
        const tolvan_LnaQuery query{r.hw, r.band, r.mhz * 1e6, r.tuner, r.amPort, r.hdr};
        // Compares the limit itself, so one that is too high fails just as one that is too low.
        EXPECT_EQ(tolvan_MaxLnaState(query, r.check), r.largest);
    }
}

}  // namespace
