// What the AM, NFM, SAM and SSB processors share: the squelch, the selection-filter tap and the
// rebuild flag. One typed suite runs every case on each of them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

#include "demod/CoreRadioAmProcessor.h"
#include "demod/CoreRadioNfmProcessor.h"
#include "demod/CoreRadioSamProcessor.h"
#include "demod/CoreRadioSsbProcessor.h"
#include "demod/tests/DemodTestSupport.h"
#include "dsp/CoreRadioIqMeasureSignal.h"
#include "testing/SignalGenerator.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace core_radio_processor_contract_test {

using namespace veltrix::testing;

namespace {

constexpr double kFs = 48000.0;

void ConfigureProcessor(CoreRadioAmProcessor& p, double fs) {
    p.Configure(fs);
}
void ConfigureProcessor(CoreRadioNfmProcessor& p, double fs) {
    p.Configure(fs);
}
void ConfigureProcessor(CoreRadioSamProcessor& p, double fs) {
    p.Configure(fs);
}
void ConfigureProcessor(CoreRadioSsbProcessor& p, double fs) {
    p.Configure(fs, CoreRadioSsbProcessor::ModeUsb);
}

template <typename Processor>
class ProcessorContract : public ::testing::Test {
protected:
    // A block of a carrier of amplitude a, 100 Hz above the tuned frequency (inside every
    // processor's pass band), with a little noise so that the audio is not constant.
    static std::vector<complex_t> Block(double amplitude, size_t n = 2400) {
        SignalGenerator gen(kFs);
        gen.AddCarrier(100.0, amplitude);
        gen.AddNoise(20.0 * std::log10(amplitude) - 30.0);
        return gen.GenerateComplexT(n);
    }

    // Runs one block through Execute and returns the audio.
    static std::vector<float> Run(Processor& p, std::vector<complex_t> iq, float gain = 0.0f) {
        std::vector<float> audio(iq.size());
        CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
        CoreRadioBuffer<float> out{audio.data(), audio.size()};
        p.Execute(block, out, gain);
        return audio;
    }
};

using ProcessorTypes = ::testing::Types<CoreRadioAmProcessor, CoreRadioNfmProcessor, CoreRadioSamProcessor,
                                        CoreRadioSsbProcessor>;
TYPED_TEST_SUITE(ProcessorContract, ProcessorTypes);

// Closed when the threshold lies strictly above the block's RMS level in dBm (the device gain
// correction shifts the level); a muted block is the audio times 1e-15, not zeros; the decision
// is taken afresh per block; disabling clears muted.
TYPED_TEST(ProcessorContract, SquelchMutesBelowItsThresholdAndOpensAtIt) {
    const std::vector<complex_t> iq = this->Block(0.01);
    CoreRadioBuffer<complex_t> view{const_cast<complex_t*>(iq.data()), iq.size()};
    const float level = CoreRadioIqMeasureSignal::GetDbmRMS(view, static_cast<unsigned>(iq.size()), 0.0f);
    ASSERT_NEAR(level, -40.18f, 0.1f);

    struct Case {
        float threshold;
        float gain;
        bool muted;
    };
    for (const Case& c :
         {Case{level - 1.0f, 0.0f, false}, Case{level + 1.0f, 0.0f, true}, Case{level, 0.0f, false},
          Case{level + 1.0f, 2.0f, false}, Case{level - 1.0f, -2.0f, true}}) {
        TypeParam reference;
        TypeParam p;
        ConfigureProcessor(reference, kFs);
        ConfigureProcessor(p, kFs);
        p.SetSquelchThreshold(c.threshold);
        p.SetSquelchEnable(true);
        const std::vector<float> open = this->Run(reference, iq, c.gain);
        const std::vector<float> audio = this->Run(p, iq, c.gain);
        EXPECT_EQ(p.GetSquelchMuted(), c.muted) << "threshold " << c.threshold << " gain " << c.gain;
        for (size_t i = 0; i < audio.size(); i += 97) {
            const float expected =
                c.muted ? static_cast<float>(static_cast<double>(open[i]) * 1e-15) : open[i];
            ASSERT_EQ(audio[i], expected) << i;
        }
        // Every block decides afresh: a strong block opens it again.
        if (c.muted) {
            this->Run(p, this->Block(1.0), c.gain);
            EXPECT_FALSE(p.GetSquelchMuted());
        }
    }

    TypeParam p;
    ConfigureProcessor(p, kFs);
    p.SetSquelchThreshold(0.0f);
    p.SetSquelchThreshold(std::nanf(""));  // refused: the threshold stays 0 dBm
    p.SetSquelchEnable(true);
    this->Run(p, iq);
    EXPECT_TRUE(p.GetSquelchMuted());
    p.SetSquelchEnable(false);
    EXPECT_FALSE(p.GetSquelchMuted());
    const std::vector<float> audio = this->Run(p, iq);
    EXPECT_FALSE(p.GetSquelchMuted());
    EXPECT_GT(std::abs(audio[1000]), 1e-12f);
}

// The tap sees every filtered block under the processor's mutex, a block of zero samples too;
// the processor's output lags the input by half the filter's FFT size.
TYPED_TEST(ProcessorContract, SelectionFilterFeedsTheTap) {
    TypeParam p;
    ConfigureProcessor(p, kFs);
    std::vector<uint64_t> lengths;
    std::vector<complex_t> seen;
    p.SetSelectionFilterTap([&](CoreRadioBuffer<complex_t>& block) {
        EXPECT_FALSE(p.GetMutex().try_lock()) << "tap must run under the processor's mutex";
        lengths.push_back(block.length);
        seen.insert(seen.end(), block.data, block.data + block.length);
    });
    CoreRadioFastConvolutionFilter filter;
    ASSERT_TRUE(demodtest::DesignSelectionFilter(filter, kFs, 0.0, 4000.0));
    std::vector<complex_t> iq = this->Block(0.5, 1000);
    CoreRadioBuffer<complex_t> block{iq.data(), iq.size()};
    p.ExecuteSelectionFilter(filter, block);
    CoreRadioBuffer<complex_t> empty{nullptr, 0};
    p.ExecuteSelectionFilter(filter, empty);
    ASSERT_EQ(lengths, (std::vector<uint64_t>{1000, 0}));
    for (size_t i = 0; i < 512; ++i) {
        ASSERT_EQ(seen[i].re, 0.0f);  // the first N/2 samples out of a new filter are zeros
    }
    EXPECT_GT(std::abs(seen[900].re) + std::abs(seen[900].im), 0.1f);
    p.SetSelectionFilterTap(nullptr);
    p.ExecuteSelectionFilter(filter, block);
    EXPECT_EQ(lengths.size(), 2u);
}

// Setters raise the rebuild flag only for a new value; the rate always does; Execute consumes it.
TYPED_TEST(ProcessorContract, RebuildFlagFollowsTheSetters) {
    TypeParam p;
    EXPECT_TRUE(p.IsRebuildPending());
    ConfigureProcessor(p, kFs);
    this->Run(p, this->Block(0.5, 64));
    EXPECT_FALSE(p.IsRebuildPending());
    p.SetBandwidth(p.GetBandwidth());
    EXPECT_FALSE(p.IsRebuildPending());
    p.SetSquelchThreshold(-20.0f);
    EXPECT_FALSE(p.IsRebuildPending());
    ConfigureProcessor(p, kFs);
    EXPECT_TRUE(p.IsRebuildPending());
    this->Run(p, this->Block(0.5, 64));
    p.SetBandwidth(p.GetBandwidth() + 100);
    EXPECT_TRUE(p.IsRebuildPending());
    this->Run(p, this->Block(0.5, 64));
    EXPECT_FALSE(p.IsRebuildPending());
    // Unusable rates are ignored.
    for (double fs : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        ConfigureProcessor(p, fs);
        EXPECT_EQ(p.GetSampleRate(), kFs);
    }
}

// A rebuild whose parameters did not change keeps the filters' histories: the audio goes on as
// if nothing had happened.
TYPED_TEST(ProcessorContract, RebuildWithUnchangedParametersDoesNotClick) {
    if constexpr (std::is_same_v<TypeParam, CoreRadioSamProcessor>) {
        GTEST_SKIP() << "the SAM processor restarts its carrier loop at every rebuild";
    }
    TypeParam plain;
    TypeParam rebuilt;
    ConfigureProcessor(plain, kFs);
    ConfigureProcessor(rebuilt, kFs);
    SignalGenerator gen(kFs);
    gen.AddAm(300.0, 0.5, 700.0, 0.5);
    for (int b = 0; b < 6; ++b) {
        const std::vector<complex_t> iq = gen.GenerateComplexT(1200);
        if (b == 3) {
            ConfigureProcessor(rebuilt, kFs);
            ASSERT_TRUE(rebuilt.IsRebuildPending());
        }
        std::vector<float> a = this->Run(plain, iq);
        std::vector<float> c = this->Run(rebuilt, iq);
        CoreRadioBuffer<float> ab{a.data(), a.size()}, cb{c.data(), c.size()};
        plain.ExecuteAudioFilter(ab);
        rebuilt.ExecuteAudioFilter(cb);
        ASSERT_EQ(a, c) << "block " << b;
    }
}

}  // namespace

}  // namespace core_radio_processor_contract_test
