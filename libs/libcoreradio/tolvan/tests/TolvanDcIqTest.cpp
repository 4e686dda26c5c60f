// DC offset removal and IQ imbalance correction of the service DSP.
#include <gtest/gtest.h>

#include <memory>

#include "TolvanDspFixture.h"
#include "testing/SignalMeasure.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"
#include "tolvan/src/quensa_apiService_tolvan_dcoffset.h"
#include "tolvan/src/quensa_apiService_tolvan_log.h"

namespace {

using namespace tolvan_test;
namespace vt = veltrix::testing;

constexpr uint32_t kBlock = 1008;  // 252 pairs x 4 packets at 2 MS/s

// Sets up both tuners for DC removal and drives them with blocks of constant level, where the
// offset estimate and the remaining output can be worked out by hand. The tests then look at the
// output samples, at each tuner's own state and at the log line of the switch from capture to
// tracking.
class DcOffset : public ::testing::Test {
protected:
    DcOffset() {
        quensa_SetLogSink(sink);
        log.log_enable(1);
        rig.service.log = &log;
        rig.service.lastError = &lastError;
        // 3000 / 2e6 = 0.0015 per sample, a time constant of 1 / 0.0015 = 666.7 samples.
        rig.service.dcCoeffInit = 3000.0 / 2e6;
        rig.service.numActivePackets = 4;
        rig.a->dc.DCenable = 1;
        rig.b->dc.DCenable = 1;
    }
    ~DcOffset() override { quensa_SetLogSink(nullptr); }

    // One block of a constant on I (and Q when given) through a tuner; returns I.
    std::vector<int16_t> Block(quensa_api_TunerSelectT tuner, int16_t value, bool withQ, uint32_t reset) {
        std::vector<int16_t> i(kBlock, value), q(kBlock, value);
        EXPECT_EQ(DCoffsetCorrection(rig.service, tuner, i.data(), withQ ? q.data() : nullptr, kBlock, reset),
                  quensa_api_Success);
        return i;
    }

    std::shared_ptr<quensa_MemoryLogSink> sink = std::make_shared<quensa_MemoryLogSink>();
    quensa_apiService_tolvan_log log{0};
    quensa_api_TimedErrorInfoT lastError{};
    // Declared after the log and the error record because its service points at both; members are
    // destroyed in reverse, so the rig goes first.
    DspRig rig;
};

TEST_F(DcOffset, AConstantDecaysWithTheCaptureTimeConstantAndSwitchesToTrackingOnce) {
    std::vector<int16_t> out = Block(quensa_api_Tuner_First, 1000, false, 1);
    // 1000 e^(-t / tau) reaches 1000 / e after tau = 1/3000 s, 666.7 samples at 2 MS/s.
    size_t k = 0;
    // 1000 / e = 367.9, so the loop counts the samples until the output has fallen to that level.
    while (k < out.size() && out[k] > 368) {
        ++k;
    }
    EXPECT_NEAR(double(k), 2e6 / 3000.0, 2e6 / 3000.0 * 0.1);
    // Exactly zero: without Q samples the Q estimate is left alone.
    EXPECT_EQ(rig.a->dc.qDCoffset, 0.0);

    for (int b = 0; b < 80; ++b) {
        Block(quensa_api_Tuner_First, 1000, false, 0);
    }
    EXPECT_EQ(rig.a->dc.dcTracking, 1);
    // 0.0015 / 20 = 0.000075. Dividing again in a later block would give a smaller value, so this
    // also shows that the switch happens once.
    EXPECT_DOUBLE_EQ(rig.a->dc.dcCoeff, rig.service.dcCoeffInit / 20.0);
    EXPECT_EQ(sink->count("Tuner1: dcOffsetCorrection: switched to tracking mode"), 1u);

    // A reset goes back to capture with the first coefficient; the estimate survives.
    const double estimate = rig.a->dc.iDCoffset;
    Block(quensa_api_Tuner_First, 1000, false, 1);
    EXPECT_EQ(rig.a->dc.dcTracking, 0);
    // Had the reset cleared the estimate, one block of capture would bring it back to about 780 of
    // 1000, far outside this tolerance.
    EXPECT_NEAR(rig.a->dc.iDCoffset, estimate, 1.0);
}

TEST_F(DcOffset, TwoTunersSwitchIndependently) {
    Block(quensa_api_Tuner_First, 1000, true, 1);
    for (int b = 0; b < 80; ++b) {
        Block(quensa_api_Tuner_First, 1000, true, 0);
    }
    ASSERT_EQ(rig.a->dc.dcTracking, 1);
    // The second tuner still captures at full speed.
    std::vector<int16_t> out = Block(quensa_api_Tuner_Second, -2000, true, 1);
    EXPECT_EQ(rig.b->dc.dcTracking, 0);
    EXPECT_DOUBLE_EQ(rig.b->dc.dcCoeff, rig.service.dcCoeffInit);
    // At the capture speed about -2000 x e^(-1.5), near -440, remains after one block. With the
    // first tuner's tracking coefficient it would still be near -1850.
    EXPECT_GT(out.back(), -1000);
    for (int b = 0; b < 80; ++b) {
        Block(quensa_api_Tuner_Second, -2000, true, 0);
    }
    EXPECT_EQ(rig.b->dc.dcTracking, 1);
    // Each tuner's coefficient is divided once, by its own switch.
    EXPECT_DOUBLE_EQ(rig.a->dc.dcCoeff, rig.service.dcCoeffInit / 20.0);
    EXPECT_DOUBLE_EQ(rig.b->dc.dcCoeff, rig.service.dcCoeffInit / 20.0);
    EXPECT_EQ(sink->count("switched to tracking mode"), 2u);
    EXPECT_NEAR(rig.b->dc.qDCoffset, -2000.0, 5.0);
    // Any tuner value other than 2 is the first tuner.
    const double before = rig.a->dc.iDCoffset;
    std::vector<int16_t> i(kBlock, 0);
    ASSERT_EQ(DCoffsetCorrection(rig.service, quensa_api_Tuner_Pair, i.data(), nullptr, kBlock, 0),
              quensa_api_Success);
    // The estimate stands near 1000 and the input is 0, so a fall proves that the call worked on
    // the first tuner's state.
    EXPECT_LT(rig.a->dc.iDCoffset, before);
}

TEST_F(DcOffset, SubtractionSaturatesAtFullScale) {
    rig.a->dc.iDCoffset = 500.0;
    rig.a->dc.qDCoffset = -500.0;
    // -32768 - 500 would wrap to 32268 in 16 bits and 32767 + 500 to -32269, so a missing clamp
    // shows as a flipped sign.
    std::vector<int16_t> i = {-32768}, q = {32767};
    ASSERT_EQ(DCoffsetCorrection(rig.service, quensa_api_Tuner_First, i.data(), q.data(), 1, 0),
              quensa_api_Success);
    EXPECT_EQ(i[0], -32768);
    EXPECT_EQ(q[0], 32767);
}

TEST_F(DcOffset, DisabledLeavesTheSamplesButTakesTheResetAndTheCounterStillAdvancesOnEmptyBlocks) {
    rig.a->dc.dcTracking = 1;
    rig.a->dc.DCenable = 0;
    std::vector<int16_t> i = {100, 200};
    // The call is refused, yet its reset argument still clears the tracking flag set above.
    EXPECT_EQ(DCoffsetCorrection(rig.service, quensa_api_Tuner_First, i.data(), nullptr, 2, 1),
              quensa_api_NotEnabled);
    EXPECT_EQ(i, (std::vector<int16_t>{100, 200}));
    EXPECT_EQ(rig.a->dc.dcTracking, 0);
    EXPECT_STREQ(lastError.message, "DCoffset not enabled");

    rig.a->dc.DCenable = 1;
    // Null pointers are accepted with a count of 0. The counter moves by numActivePackets, here 4,
    // and not by the number of samples.
    EXPECT_EQ(DCoffsetCorrection(rig.service, quensa_api_Tuner_First, nullptr, nullptr, 0, 0),
              quensa_api_Success);
    EXPECT_EQ(rig.a->dc.dcCounter, 4);
}

// ---- IQ imbalance ----

TEST(IqImbalance, EqualSumsWalkTheGainStageUpAndThenAlternate) {
    DspRig rig;
    rig.a->iq.IQenable = 1;
    std::vector<int32_t> levels;
    for (int b = 0; b < 6; ++b) {
        std::vector<int16_t> i(64, 1000), q(64, 1000);
        ASSERT_EQ(IQimbalanceCorrection(*rig.a, i.data(), q.data(), 64, b == 0), quensa_api_Success);
        levels.push_back(rig.a->iq.iqLevel[0]);
        if (b == 3) {
            // The fourth block was the first one scaled: I by 32654 / 32768, then rotated.
            EXPECT_EQ(rig.a->iq.iqGain[0], 32654);
        }
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{32806, 32844, 32882, 32844, 32882, 32844}));
}

TEST(IqImbalance, GainAndPhaseErrorsAreCorrectedToThirtyDbOfImageRejection) {
    DspRig rig;
    rig.a->iq.IQenable = 1;
    const double fs = 2e6, f = 50e3;
    // 1 dB more on Q and 3 degrees of phase error.
    ComplexTone tone(fs, f, 12000.0, vt::DbToAmplitude(1.0), 3.0 * vt::kPi / 180.0);
    const auto rejectionDb = [&](const std::vector<std::complex<float>>& x) {
        return vt::ToneLevelDb(std::span<const std::complex<float>>(x), fs, f) -
               vt::ToneLevelDb(std::span<const std::complex<float>>(x), fs, -f);
    };
    std::vector<std::complex<float>> before, after;
    for (int b = 0; b < 400; ++b) {
        std::vector<int16_t> i, q;
        tone.Next(i, q, kBlock);
        // Correction works in place, so the first block has to be kept before the call.
        if (b == 0) {
            AppendComplex(before, i.data(), q.data(), kBlock);
        }
        ASSERT_EQ(IQimbalanceCorrection(*rig.a, i.data(), q.data(), kBlock, b == 0), quensa_api_Success);
        // Measures the last 10 of 400 blocks, after the loop has had about 0.2 s of signal to
        // settle.
        if (b >= 390) {
            AppendComplex(after, i.data(), q.data(), kBlock);
        }
    }
    // These errors leave about 24 dB of rejection. Checking that the input misses the limit shows
    // that the correction is what reaches it.
    EXPECT_LT(rejectionDb(before), 30.0);
    EXPECT_GE(rejectionDb(after), 30.0);
}

TEST(IqImbalance, RefusedWhenOffOrLowIfButTheResetIsTaken) {
    DspRig rig;
    // Values away from 32768, so that the reset can be seen although the call itself is refused.
    rig.a->iq.iqLevel = {40000, 20000};
    std::vector<int16_t> i = {5}, q = {6};
    EXPECT_EQ(IQimbalanceCorrection(*rig.a, i.data(), q.data(), 1, 1), quensa_api_NotEnabled);
    EXPECT_EQ(rig.a->iq.iqLevel, (std::array<int32_t, 2>{32768, 32768}));
    rig.a->iq.IQenable = 1;
    rig.a->downConvert.Lif = 1;
    EXPECT_EQ(IQimbalanceCorrection(*rig.a, i.data(), q.data(), 1, 0), quensa_api_NotEnabled);
    EXPECT_EQ(i[0], 5);
    EXPECT_EQ(q[0], 6);
}

TEST(IqImbalance, RotationNearFullScaleClipsInsteadOfFlippingSign) {
    // a becomes (a - b) / sqrt 2 and b becomes (a + b) / sqrt 2. The first pair gives 65535 /
    // 1.414 = 46340, clipped to 32767 where 16 bits would wrap to -19196; the last pair gives 0
    // and 1414.
    std::vector<int16_t> a = {32767, -32768, 32767, 1000}, b = {-32768, 32767, 32767, 1000};
    IQSumDiff(a.data(), b.data(), 4);
    EXPECT_EQ(a, (std::vector<int16_t>{32767, -32768, 0, 0}));
    EXPECT_EQ(b, (std::vector<int16_t>{-1, -1, 32767, 1414}));
}

}  // namespace
