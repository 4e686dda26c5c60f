#include <gtest/gtest.h>

#include <vector>

#include "demod/CoreRadioSamProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_sam_processor_test {

using namespace veltrix::testing;

namespace {

constexpr double kFs = 48000.0;

// An AM station 300 Hz above the tuned frequency: the loop locks, the offset report (once per
// second of channel samples) approaches 300 Hz, and the audio tone comes out clean.
TEST(CoreRadioSamProcessor, LocksToACarrierOffTuneAndReportsItsOffset) {
    CoreRadioSamProcessor p;
    std::vector<float> reports;
    p.SetOffsetCallback([&reports](float hz) { reports.push_back(hz); });
    p.Configure(kFs);
    p.SetReportOffsetEnable(true);
    CoreRadioFastConvolutionFilter selection;
    const demodtest::Edges e = demodtest::SymmetricEdges(p.GetBandwidth());
    ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, e.lower, e.upper));
    SignalGenerator gen(kFs);
    gen.AddAm(300.0, 0.5, 1000.0, 0.5);
    gen.AddNoise(-60.0);
    const std::vector<float> audio = demodtest::RunMono(p, &selection, gen, 6.0, demodtest::BlockLength(kFs));

    ASSERT_EQ(reports.size(), 5u) << "one report per 48000 channel samples (the excess is dropped)";
    EXPECT_NEAR(reports.back(), 300.0f, 5.0f);
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], reports[i - 1] - 0.5f) << "the smoothed report approaches the offset";
    }
    EXPECT_NEAR(p.GetCarrierOffsetHz(), 300.0, 1.0);
    EXPECT_NEAR(p.GetLoopFrequency(), -kTwoPi * 300.0 / kFs, 1e-4);

    const auto settled = SkipSeconds(std::span<const float>(audio), kFs, 1.0);
    EXPECT_NEAR(FindToneFrequency(settled, kFs, 100.0, 4000.0), 1000.0, 0.5);
    const ToneReport r = ToneSnr(settled, kFs, {.bandLowHz = 100.0, .bandHighHz = 4000.0, .toneHz = 1000.0});
    EXPECT_GE(r.snrDb, 40.0);
    EXPECT_NEAR(ToneAmplitude(settled, kFs, 1000.0), 0.25, 0.02);
}

// Beyond the +-1000 Hz limit the loop's frequency stays at the limit and it never locks.
TEST(CoreRadioSamProcessor, CarrierBeyondTheLimitIsNotFollowed) {
    CoreRadioSamProcessor p;
    p.Configure(kFs);
    SignalGenerator gen(kFs);
    gen.AddCarrier(1500.0, 0.5);
    double largest = 0.0;
    demodtest::RunMono(p, nullptr, gen, 1.0, 2400, false, 0.0f,
                       [&] { largest = std::max(largest, std::abs(p.GetLoopFrequency())); });
    EXPECT_LE(largest, static_cast<double>(static_cast<float>(kTwoPi * 1000.0 / kFs)) + 1e-12);
    EXPECT_LE(std::abs(p.GetCarrierOffsetHz()), 1000.01);
}

// The report's bookkeeping: nothing moves while it is off; the first report after switching it on
// comes after a full second of further samples; a rebuild (new low cut) restarts the loop.
TEST(CoreRadioSamProcessor, ReportCountsFromEnablingAndRebuildRestartsTheLoop) {
    CoreRadioSamProcessor p;
    int reports = 0;
    p.SetOffsetCallback([&reports](float) { ++reports; });
    p.Configure(kFs);
    SignalGenerator gen(kFs);
    gen.AddCarrier(300.0, 0.5);
    demodtest::RunMono(p, nullptr, gen, 1.5, 2400, false);
    EXPECT_EQ(p.GetReportSampleCounter(), 0u);
    EXPECT_EQ(p.GetReportedOffset(), 0.0f);
    EXPECT_NEAR(p.GetCarrierOffsetHz(), 300.0, 1.0);

    p.SetReportOffsetEnable(true);
    demodtest::RunMono(p, nullptr, gen, 47999.0 / kFs, 2400, false);
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(p.GetReportSampleCounter(), 47999u);
    demodtest::RunMono(p, nullptr, gen, 1.0 / kFs, 1, false);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(p.GetReportSampleCounter(), 0u);

    p.SetLowCutFrequency(100);
    demodtest::RunMono(p, nullptr, gen, 1.0 / kFs, 1, false);
    EXPECT_LT(std::abs(p.GetCarrierOffsetHz()), 5.0) << "the loop starts again from frequency 0";
    EXPECT_LT(std::abs(p.GetReportedOffset()), 1.0f);
}

// A pure carrier on the tuned frequency, once locked, becomes its amplitude as a constant.
TEST(CoreRadioSamProcessor, LockedCarrierBecomesAConstant) {
    CoreRadioSamProcessor p;
    p.Configure(kFs);
    SignalGenerator gen(kFs);
    gen.AddStation(std::make_unique<CarrierStation>(kFs, 0.0, 0.3, 0.1));  // starts off phase
    const std::vector<float> audio = demodtest::RunMono(p, nullptr, gen, 0.5, 2400, false);
    for (size_t i = audio.size() - 100; i < audio.size(); ++i) {
        ASSERT_NEAR(audio[i], 0.3f, 1e-4f) << i;
    }
}

}  // namespace

}  // namespace core_radio_sam_processor_test
