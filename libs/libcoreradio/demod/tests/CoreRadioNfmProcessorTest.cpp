#include <gtest/gtest.h>

#include <vector>

#include "demod/CoreRadioNfmProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_nfm_processor_test {

using namespace veltrix::testing;

namespace {

constexpr double kFs = 48000.0;

// A 1 kHz tone at 5 kHz deviation in a 12.5 kHz channel: recovered on frequency, clean, and at
// the level the discriminator's scale gives, (2 pi d / fs) x pi/4.
TEST(CoreRadioNfmProcessor, ToneAt5kHzDeviationIsRecovered) {
    CoreRadioNfmProcessor p;
    p.Configure(kFs);
    p.SetBandwidth(12500);
    CoreRadioFastConvolutionFilter selection;
    const demodtest::Edges e = demodtest::SymmetricEdges(12500);
    ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, e.lower, e.upper));
    SignalGenerator gen(kFs);
    gen.AddNfm(0.0, 0.5, 1000.0, 5000.0);
    gen.AddNoise(-40.0);
    const std::vector<float> audio = demodtest::RunMono(p, &selection, gen, 2.0, demodtest::BlockLength(kFs));
    const auto settled = SkipSeconds(std::span<const float>(audio), kFs, 0.3);
    EXPECT_NEAR(FindToneFrequency(settled, kFs, 100.0, 6000.0), 1000.0, 1.0);
    const ToneReport r = ToneSnr(settled, kFs, {.bandLowHz = 200.0, .bandHighHz = 6250.0, .toneHz = 1000.0});
    EXPECT_GE(r.snrDb, 30.0);
    const double expected = kTwoPi * 5000.0 / kFs * (kPi / 4.0);
    EXPECT_NEAR(ToneAmplitude(settled, kFs, 1000.0), expected, 0.03 * expected);
}

// The audio band-pass reaches from the low cut to half the bandwidth (integer half): a 5.5 kHz
// tone passes a 12501 Hz channel (edge 6250 Hz) and is removed from an 8000 Hz one (edge 4000 Hz).
TEST(CoreRadioNfmProcessor, AudioBandFollowsTheBandwidth) {
    struct Case {
        unsigned int bandwidth;
        double toneHz;
        double minDb;
        double maxDb;
    };
    for (const Case& c : {Case{8000, 1500.0, -0.5, 0.5}, Case{8000, 5500.0, -200.0, -40.0},
                          Case{12501, 5500.0, -0.5, 0.5}, Case{12501, 8000.0, -200.0, -40.0}}) {
        CoreRadioNfmProcessor p;
        p.Configure(kFs);
        p.SetBandwidth(c.bandwidth);
        SignalGenerator gen(kFs);
        gen.AddNfm(0.0, 0.5, c.toneHz, 1000.0);
        const std::vector<float> audio = demodtest::RunMono(p, nullptr, gen, 0.5, 2400);
        // Relative to the discriminator's output for 1 kHz deviation, before the filter.
        const double db = ToneLevelDb(SkipSeconds(std::span<const float>(audio), kFs, 0.2), kFs, c.toneHz) -
                          20.0 * std::log10(kTwoPi * 1000.0 / kFs * kPi / 4.0 / std::sqrt(2.0));
        EXPECT_GE(db, c.minDb) << c.bandwidth << " Hz, tone " << c.toneHz;
        EXPECT_LE(db, c.maxDb) << c.bandwidth << " Hz, tone " << c.toneHz;
    }
}

// Squelch on a live station whose level steps: muted follows every block, the open blocks carry
// the tone and the muted ones are 1e-15 of it.
TEST(CoreRadioNfmProcessor, SquelchFollowsTheStationLevel) {
    CoreRadioNfmProcessor p;
    p.Configure(kFs);
    p.SetSquelchThreshold(-60.0f);
    p.SetSquelchEnable(true);
    SignalGenerator gen(kFs);
    Station& station = gen.AddStation(
        std::make_unique<FmStation>(kFs, 0.0, 0.1, 3000.0, std::make_unique<ToneSignal>(kFs, 1000.0)));
    struct Step {
        double amplitude;  // -20 dBm, -80 dBm, -59 dBm, -61 dBm
        bool muted;
    };
    for (const Step& s : {Step{0.1, false}, Step{1e-4, true}, Step{0.00114, false}, Step{0.00090, true}}) {
        station.SetAmplitude(s.amplitude);
        bool mutedEveryBlock = true, openEveryBlock = true;
        const std::vector<float> audio = demodtest::RunMono(p, nullptr, gen, 0.3, 2400, false, 0.0f, [&] {
            mutedEveryBlock &= p.GetSquelchMuted();
            openEveryBlock &= !p.GetSquelchMuted();
        });
        EXPECT_TRUE(s.muted ? mutedEveryBlock : openEveryBlock) << s.amplitude;
        const double peak = Peak(SkipSeconds(std::span<const float>(audio), kFs, 0.1));
        if (s.muted) {
            EXPECT_LT(peak, 1e-14) << s.amplitude;
            EXPECT_GT(peak, 0.0) << "muted audio is scaled, not zeroed";
        } else {
            EXPECT_GT(peak, 0.2) << s.amplitude;
        }
    }
}

}  // namespace

}  // namespace core_radio_nfm_processor_test
