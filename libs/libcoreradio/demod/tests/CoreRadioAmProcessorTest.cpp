/*
 * Checks the AM processor at 48 kHz from two sides. One test feeds a constant block and reads back
 * the settings and the filters designed from them; the other sends a generated station through
 * selection filter, detector and audio filter and measures the resulting tone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "demod/CoreRadioAmProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

using namespace veltrix::testing;

namespace {

constexpr double kFs = 48000.0;

TEST(CoreRadioAmProcessor, AudioPathIsDesignedFromTheSettingsAtTheNextBlock) {
    CoreRadioAmProcessor p;
    EXPECT_EQ(p.GetBandwidth(), 8000u);
    EXPECT_EQ(p.GetLowCutFrequency(), 50u);
    EXPECT_EQ(p.GetAudioFilterTaps(), 201u);
    p.Configure(kFs);
    EXPECT_FALSE(p.GetAudioFilter().HasFilter()) << "nothing is designed before the first block";
    std::vector<complex_t> iq(16, complex_t{0.5f, 0.0f});
    std::vector<float> audio(16);
    CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
    CoreRadioBuffer<float> out{audio.data(), audio.size()};
    p.Execute(block, out, 0.0f);
    EXPECT_EQ(p.GetAudioFilter().GetTapCount(), 201u);
    EXPECT_EQ(p.GetHighPass().kind, CoreRadioSecondOrderSection::KindHighPass);
    EXPECT_EQ(p.GetHighPass().frequency, 25.0f);  // L/2 with width L: Q 0.5
    EXPECT_EQ(p.GetHighPass().bandwidth, 50.0f);
    // The input is a constant 0.5 + 0j, whose magnitude is 0.5; the exact match shows that Execute
    // has not yet applied the audio filters.
    EXPECT_EQ(audio[3], 0.5f);  // the envelope

    struct TapCase {
        unsigned int set;
        unsigned int stored;
    };
    // 200 is even and becomes 201, 0 and 2 rise to the minimum of 3, and 4096 and the largest
    // unsigned value are cut to 4095.
    for (const TapCase& c : {TapCase{200, 201}, TapCase{301, 301}, TapCase{0, 3}, TapCase{2, 3},
                             TapCase{4096, 4095}, TapCase{std::numeric_limits<unsigned int>::max(), 4095}}) {
        p.SetAudioFilterTaps(c.set);
        EXPECT_EQ(p.GetAudioFilterTaps(), c.stored) << c.set;
        // The getter follows the setter at once, but the filter takes the new count only when a
        // block is executed.
        p.Execute(block, out, 0.0f);
        EXPECT_EQ(p.GetAudioFilter().GetTapCount(), c.stored) << c.set;
    }
}

// A strong AM station through the selection filter, the envelope detector and the audio filter:
// the 1 kHz tone comes out on frequency with a clean spectrum.
TEST(CoreRadioAmProcessor, StrongStationToneIsRecovered) {
    CoreRadioAmProcessor p;
    p.Configure(kFs);
    CoreRadioFastConvolutionFilter selection;
    const demodtest::Edges e = demodtest::SymmetricEdges(p.GetBandwidth());
    ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, e.lower, e.upper));
    SignalGenerator gen(kFs);
    // Carrier amplitude 0.5 and depth 0.5 give the tone level expected below, 0.5 x 0.5 = 0.25.
    gen.AddAm(0.0, 0.5, 1000.0, 0.5);
    gen.AddNoise(-70.0);
    const std::vector<float> audio = demodtest::RunMono(p, &selection, gen, 2.0, demodtest::BlockLength(kFs));
    // The first 0.3 s are left out so that filter delay and start-up transients do not disturb the
    // measurements.
    const auto settled = SkipSeconds(std::span<const float>(audio), kFs, 0.3);
    EXPECT_NEAR(FindToneFrequency(settled, kFs, 100.0, 4000.0), 1000.0, 1.0);
    const ToneReport r = ToneSnr(settled, kFs, {.bandLowHz = 100.0, .bandHighHz = 4000.0, .toneHz = 1000.0});
    EXPECT_GE(r.snrDb, 40.0);
    // The envelope of A (1 + m cos) carries the tone at A m.
    EXPECT_NEAR(ToneAmplitude(settled, kFs, 1000.0), 0.25, 0.01);
    // The envelope also has a constant part of 0.5, which the audio path has to take out.
    EXPECT_LT(std::abs(veltrix::testing::ToneAmplitude(settled, kFs, 0.0)), 0.01) << "carrier removed";
}

}  // namespace
