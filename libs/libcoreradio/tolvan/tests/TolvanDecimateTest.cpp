// The service decimator over every kind and factor, measured with the analyser, and the HDR
// filter sets measured from their coefficients.
#include <gtest/gtest.h>

#include <string>

#include "TolvanDspFixture.h"
#include "testing/SignalMeasure.h"
#include "tolvan/src/quensa_apiService_tolvan_decimate.h"
#include "tolvan/src/quensa_apiService_tolvan_hdrfilt.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace tolvan_decimate_test {

namespace {

using namespace tolvan_test;
namespace vt = veltrix::testing;

constexpr double kInputRate = 2e6;
// 8064 is 32 * 252, so the largest factor under test still divides a block without a remainder:
// 4032 outputs at factor 2, 252 at factor 32.
constexpr uint32_t kBlock = 8064;

struct Kind {
    // Indexes the names array in KindName without a check, so it must stay within 0 to 2.
    uint8_t wideBand;
    bool ionly;
    uint8_t factor;
};

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores.
// {1, true, 8} becomes "ChfiltIonlyBy8" and {2, false, 4} becomes "Chfilt1By4".
std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    static const char* names[] = {"Boxcar", "Chfilt", "Chfilt1"};
    return std::string(names[info.param.wideBand]) + (info.param.ionly ? "Ionly" : "") + "By" +
           std::to_string(info.param.factor);
}

// The full cross product: 3 filter kinds, with and without Q, at 5 factors, gives 30 kinds.
std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    for (uint8_t wideBand : {0, 1, 2}) {
        for (bool ionly : {false, true}) {
            for (uint8_t factor : {2, 4, 8, 16, 32}) {
                kinds.push_back({wideBand, ionly, factor});
            }
        }
    }
    return kinds;
}

// Feeds `blocks` blocks of a tone at frequencyHz (real on I for I-only streams) and returns the
// output after the first block.
std::vector<std::complex<float>> Decimated(const Kind& kind, double frequencyHz, double amplitude,
                                           int blocks) {
    DspRig rig;
    tolvan_ConfigureDecimator(rig.a->decimate, 1, kind.factor, kind.wideBand);
    // Set directly in the struct because tolvan_ConfigureDecimator has no argument for it.
    rig.a->decimate.Ionly = kind.ionly ? 1 : 0;
    ComplexTone complexTone(kInputRate, frequencyHz, amplitude);
    RealTone realTone(kInputRate, frequencyHz, amplitude);
    std::vector<std::complex<float>> out;
    // DecimateOutScale is a shift, the base-2 logarithm of the factor: at factor 8 it is 3, and
    // 8064 >> 3 gives 1008 outputs.
    const uint32_t outCount = kBlock >> rig.a->decimate.DecimateOutScale;
    for (int b = 0; b < blocks; ++b) {
        std::vector<int16_t> i, q;
        if (kind.ionly) {
            i = realTone.Next(kBlock);
        } else {
            complexTone.Next(i, q, kBlock);
        }
        // The decimator works in place, so the results are read back from the front of the same
        // buffers. I-only streams pass a null Q. The last argument is 1 on the first block and 0
        // afterwards, which lets the filter state run on across blocks.
        EXPECT_EQ(Decimate(*rig.a, i.data(), kind.ionly ? nullptr : q.data(), kBlock, b == 0 ? 1 : 0),
                  quensa_api_Success);
        // The first block holds the filter's start-up, where the tone has not yet filled the taps,
        // and would spoil a level measurement.
        if (b > 0) {
            AppendComplex(out, i.data(), kind.ionly ? nullptr : q.data(), outCount);
        }
    }
    return out;
}

std::vector<float> RealPart(const std::vector<std::complex<float>>& x) {
    std::vector<float> r;
    for (const auto& v : x) {
        r.push_back(v.real());
    }
    return r;
}

// The instantiated suite is called EveryKindAndFactor/Decimator, so the plain TEST(Decimator, ...)
// cases below, which use another base class, do not clash with this fixture.
class Decimator : public ::testing::TestWithParam<Kind> {};

TEST_P(Decimator, PassesALowInBandToneAtUnityGain) {
    const Kind& kind = GetParam();
    const double outRate = kInputRate / kind.factor;
    // Tied to the output rate, so the tone sits at the same place in the passband for each factor:
    // at factor 8 the output rate is 250 kHz and the tone 5 kHz.
    const double f = 0.02 * outRate;
    const std::vector<std::complex<float>> out = Decimated(kind, f, 16384.0, 12);
    const double amplitude = kind.ionly
                                 ? vt::ToneAmplitude(RealPart(out), outRate, f)
                                 : vt::ToneAmplitude(std::span<const std::complex<float>>(out), outRate, f);
    // 16384 is half of full scale 32768, about -6.02 dB, so unity gain must bring back 0.5.
    EXPECT_NEAR(vt::AmplitudeToDb(amplitude), vt::AmplitudeToDb(0.5), 0.2);
}

// An int16 result that wraps instead of saturating changes its sign. The same tone at half the
// amplitude has headroom to spare, so it serves as the reference for the sign each output should
// have.
TEST_P(Decimator, NearFullScaleTheOutputDoesNotFlipSign) {
    const Kind& kind = GetParam();
    const double f = 0.02 * kInputRate / kind.factor;
    const std::vector<std::complex<float>> full = Decimated(kind, f, 32767.0, 3);
    const std::vector<std::complex<float>> half = Decimated(kind, f, 16384.0, 3);
    EXPECT_EQ(SignFlips(full, half, 32767.0f / 16384.0f), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndFactor, Decimator, ::testing::ValuesIn(Kinds()), KindName);

// Gain of a decimate-by-2 kind at a frequency of its input, relative to a low tone.
double RelativeGainDb(uint8_t wideBand, double fractionOfInputRate) {
    const Kind kind{wideBand, false, 2};
    const double outRate = kInputRate / 2;
    const double f = fractionOfInputRate * kInputRate;
    // Tones above half the output rate fold back by one output rate.
    const double seen = f > outRate / 2 ? f - outRate : f;
    const std::vector<std::complex<float>> high = Decimated(kind, f, 16384.0, 6);
    // Subtracting the level of a 20 kHz tone removes the amplitude and the passband gain, leaving
    // the filter's shape.
    const std::vector<std::complex<float>> low = Decimated(kind, 0.01 * kInputRate, 16384.0, 6);
    return vt::ToneLevelDb(std::span<const std::complex<float>>(high), outRate, seen) -
           vt::ToneLevelDb(std::span<const std::complex<float>>(low), outRate, 0.01 * kInputRate);
}

TEST(Decimator, FinalFiltersHaveTheirEdges) {
    // In hertz at a 2 MHz input, kind 1 is 3 dB down at 468 kHz and stopped by 500 kHz, half the
    // output rate. Kind 2 is 3 dB down at 488 kHz and stopped by 560 kHz.
    EXPECT_NEAR(RelativeGainDb(1, 0.234), -3.0, 1.0);
    EXPECT_LT(RelativeGainDb(1, 0.250), -59.0);
    EXPECT_NEAR(RelativeGainDb(2, 0.244), -3.0, 1.0);
    EXPECT_LT(RelativeGainDb(2, 0.280), -59.0);
}

TEST(Decimator, BoxcarRoundsAwayFromZeroThenShifts) {
    DspRig rig;
    // Half the factor is added with the sign of the sum, then the sum is shifted right by one: 3
    // gives (3 + 1) >> 1 = 2, -3 gives (-3 - 1) >> 1 = -2. The shift rounds down, so -2 gives -3
    // >> 1 = -2 and not -1.
    std::vector<int16_t> i = {3, 0, -3, 0, -2, 0, 9};
    // The extremes test saturation: two samples of -32768 sum to -65536, less 1 and shifted is
    // -32769, which must be held at -32768. The positive pair gives 65535 >> 1 = 32767 and just
    // fits.
    std::vector<int16_t> q = {-32768, -32768, 32767, 32767, 1, 0, 0};
    ASSERT_EQ(decimate(*rig.a, i.data(), q.data(), 7, 2, 0), quensa_api_Success);
    // Three outputs; the seventh sample is dropped.
    EXPECT_EQ(std::vector<int16_t>(i.begin(), i.begin() + 3), (std::vector<int16_t>{2, -2, -2}));
    EXPECT_EQ(std::vector<int16_t>(q.begin(), q.begin() + 3), (std::vector<int16_t>{-32768, 32767, 1}));
}

TEST(Decimator, RefusesFactorsThatAreNotPowersOfTwoAndLeavesTheBlockAlone) {
    DspRig rig;
    std::vector<int16_t> i = {1, 2, 3, 4, 5, 6}, q = {7, 8, 9, 10, 11, 12};
    const std::vector<int16_t> i0 = i, q0 = q;
    for (uint8_t wideBand : {0, 1, 2}) {
        tolvan_ConfigureDecimator(rig.a->decimate, 1, 3, wideBand);
        // A refused factor shows as a shift of 0.
        EXPECT_EQ(rig.a->decimate.DecimateOutScale, 0);
        EXPECT_EQ(Decimate(*rig.a, i.data(), q.data(), 6, 1), quensa_api_NotEnabled);
    }
    // A valid factor with the enable argument at 0 gives the same result as a refused factor.
    tolvan_ConfigureDecimator(rig.a->decimate, 0, 4, 2);
    EXPECT_EQ(Decimate(*rig.a, i.data(), q.data(), 6, 1), quensa_api_NotEnabled);
    EXPECT_EQ(i, i0);
    EXPECT_EQ(q, q0);

    tolvan_ConfigureDecimator(rig.a->decimate, 1, 4, 2);
    // The rounding terms are plus and minus half the factor.
    EXPECT_EQ(rig.a->decimate.DecimateRound, (std::array<int32_t, 2>{2, -2}));
    EXPECT_EQ(Decimate(*rig.a, i.data(), nullptr, 6, 1), quensa_api_InvalidParam);
    EXPECT_EQ(i, i0);
}

// ---- HDR sets ----

double ResponseDb(const int16_t* half, size_t taps, double sampleRate, double f) {
    // The table stores the first half of a symmetric filter. The second half is mirrored: with 140
    // taps, k = 70 reads index 69. Dividing by the sum at zero frequency makes the result 0 dB at
    // 0 Hz.
    std::complex<double> sum = 0.0, dc = 0.0;
    for (size_t k = 0; k < taps; ++k) {
        const double h = half[k < taps / 2 ? k : taps - 1 - k];
        sum += h * std::polar(1.0, -vt::kTwoPi * f / sampleRate * double(k));
        dc += h;
    }
    return 20.0 * std::log10(std::abs(sum) / std::abs(dc));
}

// The first frequency (Hz) where the response falls below levelDb, to 10 Hz.
double EdgeHz(const int16_t* half, size_t taps, double sampleRate, double levelDb) {
    // A scan in 1 kHz steps finds the first crossing, then halving narrows it. During the halving
    // the response is at or above the level at lo and below it at hi. A level not reached leaves
    // hi at 0 and returns half the last scanned frequency, which matches no edge expected below.
    double lo = 0.0, hi = 0.0;
    for (double f = 0.0; f < sampleRate / 2; f += 1000.0) {
        if (ResponseDb(half, taps, sampleRate, f) < levelDb) {
            hi = f;
            break;
        }
        lo = f;
    }
    while (hi - lo > 10.0) {
        const double mid = (lo + hi) / 2;
        (ResponseDb(half, taps, sampleRate, mid) < levelDb ? hi : lo) = mid;
    }
    return (lo + hi) / 2;
}

TEST(HdrFilters, EdgesAndCentreTapsMatchTheirBandwidths) {
    // One row per filter set, one column per entry of levels. Both tables must meet the same edges
    // although they run at different rates, 6 MHz with 140 taps and 4 MHz with 94.
    const double edgesKhz[4][4] = {
        {134, 155, 172, 240}, {287, 309, 327, 393}, {636, 657, 675, 742}, {886, 907, 926, 993}};
    const int16_t centre6[4] = {1869, 3520, 7162, 9638};
    const int16_t centre8[4] = {2792, 5246, 10453, 13741};
    const double levels[4] = {-1.0, -3.0, -6.0, -40.0};
    for (int set = 0; set < 4; ++set) {
        SCOPED_TRACE(set);
        // Index 69 of 70 stored taps, and 46 of 47, is the last one before the mirror, so it is
        // one of the two equal centre taps.
        EXPECT_EQ(HDR6FILT[set][69], centre6[set]);
        EXPECT_EQ(HDR8FILT[set][46], centre8[set]);
        for (int e = 0; e < 4; ++e) {
            EXPECT_NEAR(EdgeHz(HDR6FILT[set], 140, 6e6, levels[e]), edgesKhz[set][e] * 1000.0, 1000.0);
            EXPECT_NEAR(EdgeHz(HDR8FILT[set], 94, 4e6, levels[e]), edgesKhz[set][e] * 1000.0, 1000.0);
        }
        int32_t sum6 = 0, sum8 = 0;
        for (int k = 0; k < 70; ++k) {
            sum6 += 2 * HDR6FILT[set][k];
        }
        for (int k = 0; k < 47; ++k) {
            sum8 += 2 * HDR8FILT[set][k];
        }
        // Each stored tap counts twice because of the mirror. In units of 32768 the gain at 0 Hz
        // is slightly under one.
        EXPECT_NEAR(sum6 / 32768.0, 0.992, 0.002);
        EXPECT_NEAR(sum8 / 32768.0, 0.992, 0.002);
    }
}

TEST(FilterTables, SumsAsTheirGains) {
    const auto sum = [](const auto& half, size_t taps) {
        int32_t s = 0;
        for (size_t k = 0; k < taps; ++k) {
            s += half[k < taps / 2 ? k : taps - 1 - k];
        }
        return s;
    };
    // In units of 32768 these sums are gains of about 1 and about 2, so the two tables need
    // different scaling to reach the same level.
    EXPECT_EQ(sum(CHFILT, 108), 32750);
    EXPECT_EQ(sum(CHFILT1, 108), 65528);
    // The last stored value catches a table that was cut short or shifted.
    EXPECT_EQ(DEC3FILT58.back(), 9704);
    EXPECT_EQ(HBFILT51.back(), 16383);
    EXPECT_EQ(QBP3.back(), 23903);
    EXPECT_EQ(ADSBBPF45.back(), 15884);
}

}  // namespace

}  // namespace tolvan_decimate_test
