// The WFM stereo test transmitter itself: multiplex layout, pre-emphasis and seamless blocks.

#include <gtest/gtest.h>

#include <vector>

#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/WfmStereoGenerator.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace wfm_stereo_generator_test {

using namespace veltrix::testing;

namespace {

constexpr double kFs = 250000.0;

std::vector<float> Multiplex(WfmMultiplexSignal& mpx, size_t n) {
    std::vector<double> x(n);
    mpx.Fill(x.data(), n);
    return std::vector<float>(x.begin(), x.end());
}

// L only, 1 kHz: (L+R)/2 at base band, (L-R)/2 as the two 38 kHz side bands, the pilot at 19 kHz;
// all scaled to the share of full deviation they are given.
TEST(WfmStereoGenerator, MultiplexCarriesSumDifferenceAndPilot) {
    WfmMultiplexSignal mpx(kFs, std::make_unique<ToneSignal>(kFs, 1000.0), nullptr,
                           WfmStereoOptions{.preEmphasisUs = 0.0});
    const std::vector<float> x = Multiplex(mpx, 250000);
    const std::span<const float> s(x);
    EXPECT_NEAR(ToneAmplitude(s, kFs, 1000.0), 0.45, 1e-3);
    EXPECT_NEAR(ToneAmplitude(s, kFs, 37000.0), 0.225, 1e-3);
    EXPECT_NEAR(ToneAmplitude(s, kFs, 39000.0), 0.225, 1e-3);
    EXPECT_NEAR(ToneAmplitude(s, kFs, 19000.0), 0.1, 1e-3);
    EXPECT_LT(ToneAmplitude(s, kFs, 38000.0), 1e-4) << "suppressed carrier";
    EXPECT_LE(Peak(s), 1.0 + 1e-9);

    mpx.SetPilot(false);
    mpx.SetStereo(false);
    const std::vector<float> mono = Multiplex(mpx, 250000);
    EXPECT_LT(ToneAmplitude(std::span<const float>(mono), kFs, 19000.0), 1e-4);
    EXPECT_LT(ToneAmplitude(std::span<const float>(mono), kFs, 37000.0), 1e-4);
}

TEST(WfmStereoGenerator, PreEmphasisFollowsTheIdealCurve) {
    for (const double us : {50.0, 75.0}) {
        for (const double f : {1000.0, 5000.0, 15000.0}) {
            WfmMultiplexSignal mpx(kFs, std::make_unique<ToneSignal>(kFs, f, 0.1),
                                   std::make_unique<ToneSignal>(kFs, f, 0.1),
                                   WfmStereoOptions{.preEmphasisUs = us, .pilot = false});
            const std::vector<float> x = Multiplex(mpx, 125000);
            const double gain = ToneAmplitude(std::span<const float>(x), kFs, f) / (0.9 * 0.1);
            EXPECT_NEAR(20.0 * std::log10(gain),
                        20.0 * std::log10(WfmMultiplexSignal::PreEmphasisGain(f, us)), 0.01)
                << us << " us, " << f << " Hz";
        }
    }
}

// Produced in blocks of any sizes, the station's IQ equals the IQ produced at once, the RDS hook
// included.
TEST(WfmStereoGenerator, BlocksJoinWithoutASeam) {
    auto make = [](SignalGenerator& gen, RdsEncoder& rds) {
        WfmStereoStation& station =
            AddWfmStereo(gen, 10000.0, 0.5, 1000.0, 3000.0, WfmStereoOptions{.preEmphasisUs = 75.0});
        rds.ConfigureMpx(kFs, 0.0, 0.04);
        station.Multiplex().SetExtraMpx([&rds](float* x, size_t n) { rds.AddMpx(x, n); });
    };
    SignalGenerator whole(kFs), pieces(kFs);
    RdsEncoder rdsWhole, rdsPieces;
    make(whole, rdsWhole);
    make(pieces, rdsPieces);
    const std::vector<complex_t> a = whole.GenerateComplexT(30000);
    std::vector<complex_t> b;
    for (const size_t n : {1u, 7u, 4096u, 12504u, 13392u}) {
        const std::vector<complex_t> part = pieces.GenerateComplexT(n);
        b.insert(b.end(), part.begin(), part.end());
    }
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].re, b[i].re) << i;
        ASSERT_EQ(a[i].im, b[i].im) << i;
    }
}

}  // namespace

}  // namespace wfm_stereo_generator_test
