#include <gtest/gtest.h>

#include <vector>

#include "demod/CoreRadioSsbProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_ssb_processor_test {

using namespace veltrix::testing;

namespace {

constexpr double kFs = 48000.0;
constexpr uint32_t kBandwidth = 2400;

demodtest::Edges EdgesFor(CoreRadioSsbProcessor::Mode mode, uint32_t w, int32_t shift) {
    switch (mode) {
        case CoreRadioSsbProcessor::ModeUsb:
            return demodtest::UsbEdges(w);
        case CoreRadioSsbProcessor::ModeLsb:
            return demodtest::LsbEdges(w);
        default:
            return demodtest::CwEdges(w, shift);
    }
}

// Level (dB) of the 1.5 kHz audio tone for a tone sent 1.5 kHz above (USB) or below (LSB) the
// tuned frequency, received in the given mode with the receiver's one-sided selection filter.
double ReceivedToneDb(CoreRadioSsbProcessor::Mode mode, bool upperSideband) {
    CoreRadioSsbProcessor p;
    p.Configure(kFs, mode);
    p.SetBandwidth(kBandwidth);
    CoreRadioFastConvolutionFilter selection;
    const demodtest::Edges e = EdgesFor(mode, kBandwidth, p.GetCwShiftFrequency());
    EXPECT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, e.lower, e.upper));
    SignalGenerator gen(kFs);
    if (upperSideband) {
        gen.AddUsb(0.0, 0.1, 1500.0);
    } else {
        gen.AddLsb(0.0, 0.1, 1500.0);
    }
    gen.AddNoise(-90.0);
    const std::vector<float> audio = demodtest::RunMono(p, &selection, gen, 1.0, demodtest::BlockLength(kFs));
    const auto settled = SkipSeconds(std::span<const float>(audio), kFs, 0.3);
    if (upperSideband == (mode == CoreRadioSsbProcessor::ModeUsb)) {
        EXPECT_NEAR(FindToneFrequency(settled, kFs, 100.0, 3000.0), 1500.0, 0.5);
    }
    return ToneLevelDb(settled, kFs, 1500.0);
}

TEST(CoreRadioSsbProcessor, EachSidebandComesOutAndTheOtherIsRejected) {
    for (const CoreRadioSsbProcessor::Mode mode :
         {CoreRadioSsbProcessor::ModeUsb, CoreRadioSsbProcessor::ModeLsb}) {
        const bool upper = mode == CoreRadioSsbProcessor::ModeUsb;
        const double wanted = ReceivedToneDb(mode, upper);
        const double unwanted = ReceivedToneDb(mode, !upper);
        // A product detector yields the tone at the station's amplitude: 0.1 -> -23 dB (real scale).
        EXPECT_NEAR(wanted, 20.0 * std::log10(0.1) - 3.01, 0.5) << mode;
        EXPECT_GE(wanted - unwanted, 40.0) << mode;
    }
}

// CW: a carrier on the tuned frequency sounds at the CW shift; a new shift (with the receiver's
// selection filter moved along) takes effect from the next block.
TEST(CoreRadioSsbProcessor, CwCarrierComesOutAtTheShift) {
    CoreRadioSsbProcessor p;
    p.Configure(kFs, CoreRadioSsbProcessor::ModeCw);
    p.SetBandwidth(500);
    SignalGenerator gen(kFs);
    gen.AddCarrier(0.0, 0.1);
    gen.AddNoise(-80.0);
    for (const int shift : {600, 700, 450}) {
        p.SetCwShiftFrequency(shift);
        CoreRadioFastConvolutionFilter selection;
        const demodtest::Edges e = demodtest::CwEdges(500, shift);
        ASSERT_TRUE(demodtest::DesignSelectionFilter(selection, kFs, e.lower, e.upper));
        const std::vector<float> audio =
            demodtest::RunMono(p, &selection, gen, 0.6, demodtest::BlockLength(kFs));
        const auto settled = SkipSeconds(std::span<const float>(audio), kFs, 0.2);
        EXPECT_NEAR(FindToneFrequency(settled, kFs, 100.0, 3000.0), shift, 0.5) << shift;
        // Well above anything else in the audio band.
        const ToneReport r =
            ToneSnr(settled, kFs, {.bandLowHz = 100.0, .bandHighHz = 3000.0, .toneHz = 1.0 * shift});
        EXPECT_GE(r.snrDb, 40.0) << shift;
        EXPECT_EQ(p.GetNco().GetFrequencyOffset(), -shift);
    }
    // The same mode again does not rebuild; Configure always does.
    p.SetMode(CoreRadioSsbProcessor::ModeCw);
    EXPECT_FALSE(p.IsRebuildPending());
    p.Configure(kFs, CoreRadioSsbProcessor::ModeCw);
    EXPECT_TRUE(p.IsRebuildPending());
}

// Audio filter edges by mode (USB/LSB: low cut .. bandwidth; CW: shift +- half the bandwidth,
// never below 0 Hz) and the high-pass section's corner and width.
TEST(CoreRadioSsbProcessor, AudioFiltersFollowTheMode) {
    struct Case {
        CoreRadioSsbProcessor::Mode mode;
        unsigned int bandwidth;
        int shift;
        float corner;
        float width;
        double passHz;
        double stopHz;
    };
    for (const Case& c : {Case{CoreRadioSsbProcessor::ModeUsb, 2400, 600, 100.0f, 200.0f, 1500.0, 4500.0},
                          Case{CoreRadioSsbProcessor::ModeLsb, 3000, 600, 100.0f, 200.0f, 2500.0, 5000.0},
                          Case{CoreRadioSsbProcessor::ModeCw, 500, 600, 300.0f, 500.0f, 600.0, 2500.0},
                          Case{CoreRadioSsbProcessor::ModeCw, 500, -601, 300.0f, 500.0f, 600.0, 2500.0},
                          Case{CoreRadioSsbProcessor::ModeCw, 2000, 300, 150.0f, 2000.0f, 800.0, 4000.0}}) {
        CoreRadioSsbProcessor p;
        p.Configure(kFs, c.mode);
        p.SetBandwidth(c.bandwidth);
        p.SetCwShiftFrequency(c.shift);
        std::vector<complex_t> iq(4800);
        std::vector<float> audio(4800);
        CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
        CoreRadioBuffer<float> out{audio.data(), audio.size()};
        p.Execute(block, out, 0.0f);
        EXPECT_EQ(p.GetHighPass().frequency, c.corner) << c.mode << "/" << c.shift;
        EXPECT_EQ(p.GetHighPass().bandwidth, c.width) << c.mode << "/" << c.shift;
        // Run real tones through the audio filter path.
        auto level = [&](double f) {
            CoreRadioSsbProcessor q;
            q.Configure(kFs, c.mode);
            q.SetBandwidth(c.bandwidth);
            q.SetCwShiftFrequency(c.shift);
            q.Execute(block, out, 0.0f);
            std::vector<float> x(24000);
            for (size_t i = 0; i < x.size(); ++i) {
                x[i] = static_cast<float>(std::cos(kTwoPi * f * static_cast<double>(i) / kFs));
            }
            CoreRadioBuffer<float> xb{x.data(), x.size()};
            q.ExecuteAudioFilter(xb);
            return ToneLevelDb(SkipSeconds(std::span<const float>(x), kFs, 0.1), kFs, f) + 3.01;
        };
        // (The 201-tap band-pass is short for a 500 Hz band at 48 kHz: its centre lies some dB low.)
        const double pass = level(c.passHz);
        EXPECT_GT(pass, -10.0) << c.mode << "/" << c.shift;
        EXPECT_LT(pass, 0.5) << c.mode << "/" << c.shift;
        EXPECT_LT(level(c.stopHz), pass - 40.0) << c.mode << "/" << c.shift;
    }
}

}  // namespace

}  // namespace core_radio_ssb_processor_test
