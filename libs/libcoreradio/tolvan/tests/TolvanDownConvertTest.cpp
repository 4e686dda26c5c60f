// Low-IF and HDR down-conversion, measured end to end: a real tone above the mixing frequency
// goes in on I, the analyser looks at the complex output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TolvanDspFixture.h"
#include "testing/SignalMeasure.h"
#include "tolvan/src/quensa_apiService_tolvan_downconvert.h"
#include "tolvan/src/quensa_apiService_tolvan_state.h"

namespace {

using namespace tolvan_test;
namespace vt = veltrix::testing;

struct Path {
    std::string name;
    double fs;
    int32_t decM;
    int32_t ifKHz;
    int32_t adsbMode;  // non-zero: the full-rate ADS-B path
    uint8_t hdr;
    int32_t frf;
    uint32_t block;  // samples per block at this rate
    double loHz;
    double outRate;
    double offsetHz;  // tone above the mixing frequency
    bool decimatingLowIf;
};

std::vector<Path> Paths() {
    std::vector<Path> paths = {
        {"Lif450DecM2", 2e6, 2, 450, 0, 0, 0, 1008, 450e3, 1e6, 10e3, true},
        {"Lif450DecM4", 2e6, 4, 450, 0, 0, 0, 1008, 450e3, 500e3, 10e3, true},
        {"Lif1580", 6e6, 3, 1620, 0, 0, 0, 6048, 1.58e6, 2e6, 10e3, true},
        {"QuarterRate8192", 8.192e6, 4, 2048, 0, 0, 0, 8064, 2.048e6, 2.048e6, 10e3, true},
        {"Adsb1", 8e6, 4, 2048, 1, 0, 0, 8064, 2e6, 8e6, 100e3, false},
        {"Adsb2", 8e6, 4, 2048, 2, 0, 0, 8064, 2e6, 8e6, 100e3, false},
        {"Adsb3", 8e6, 4, 2048, 3, 0, 0, 8064, 2e6, 8e6, 100e3, false},
        {"Hdr8", 8e6, 4, 0, 0, 1, 1000000, 8064, 1e6, 2e6, 10e3, false},
        // Without a table of its own a mixing frequency gets the 875 kHz one.
        {"Hdr6Untabled", 6e6, 3, 0, 0, 1, 600000, 6048, 875e3, 2e6, 10e3, false},
    };
    for (int32_t frf : {135000, 175000, 220000, 250000, 340000, 475000, 516000, 875000, 1125000, 1900000}) {
        paths.push_back(
            {"Hdr6_" + std::to_string(frf), 6e6, 3, 0, 0, 1, frf, 6048, double(frf), 2e6, 10e3, false});
    }
    return paths;
}

void Configure(tolvan_ChannelStateT& channel, const Path& p) {
    tolvan_DownConvertStateT& s = channel.downConvert;
    s.Enable = 1;
    s.DecM = p.decM;
    s.OutScale = p.decM == 3 ? 3 : p.decM / 2;
    s.Lif = 1;
    s.ifKHz = p.ifKHz;
    s.adsbEn = p.adsbMode != 0 ? 1 : 0;
    s.adsbMode = p.adsbMode;
    s.hdr = p.hdr;
    s.Frf = p.frf;
    s.hdrBw = 3;
}

// Runs `blocks` blocks of the path's size (or one block of all of it) and returns the output.
std::vector<std::complex<float>> RunPath(const Path& p, double amplitude, uint32_t blocks, bool oneBlock) {
    DspRig rig;
    Configure(*rig.a, p);
    RealTone tone(p.fs, p.loHz + p.offsetHz, amplitude);
    std::vector<std::complex<float>> out;
    const uint32_t size = oneBlock ? p.block * blocks : p.block;
    for (uint32_t b = 0; b < (oneBlock ? 1 : blocks); ++b) {
        std::vector<int16_t> i = tone.Next(size);
        std::vector<int16_t> q(size, 0);
        EXPECT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), size, b == 0 ? 1 : 0),
                  quensa_api_Success);
        AppendComplex(out, i.data(), q.data(), tolvan_DownConvertOutputCount(rig.a->downConvert, size));
    }
    return out;
}

class DownConvertPath : public ::testing::TestWithParam<Path> {};

TEST_P(DownConvertPath, ToneComesOutAtItsOffsetWithTheMixersSign) {
    const Path& p = GetParam();
    const uint32_t blocks = std::max<uint32_t>(8, uint32_t(40000.0 * p.fs / p.outRate / p.block / 4));
    const std::vector<std::complex<float>> out = RunPath(p, 16384.0, blocks, false);
    // The filters have settled after the first block.
    const size_t settle = out.size() / blocks;
    const std::span<const std::complex<float>> steady(out.data() + settle, out.size() - settle);
    const double expected = p.hdr != 0 ? p.offsetHz : -p.offsetHz;
    const double bin = p.outRate / double(steady.size());
    // In HDR the mixing also moves the real tone's negative side to -(2 Frf + offset), within
    // the passband: look near the offset only.
    EXPECT_NEAR(vt::FindToneFrequency(steady, p.outRate, -2.0 * p.offsetHz, 2.0 * p.offsetHz), expected, bin);
    if (p.decimatingLowIf) {
        // Half the input amplitude (0.5 of full scale) after a real-to-complex mix.
        EXPECT_NEAR(vt::AmplitudeToDb(vt::ToneAmplitude(steady, p.outRate, expected)),
                    vt::AmplitudeToDb(0.25), 0.2);
        EXPECT_LT(vt::ToneLevelDb(steady, p.outRate, -expected),
                  vt::ToneLevelDb(steady, p.outRate, expected) - 40.0);
    }
}

TEST_P(DownConvertPath, BlocksOfThePathsSizeGiveTheSameOutputAsOneLongBlock) {
    const Path& p = GetParam();
    const uint32_t blocks = tolvan_MaxBlockSamples / p.block;
    EXPECT_EQ(RunPath(p, 16384.0, blocks, false), RunPath(p, 16384.0, blocks, true));
}

TEST_P(DownConvertPath, NearFullScaleTheOutputDoesNotFlipSign) {
    const Path& p = GetParam();
    const std::vector<std::complex<float>> full = RunPath(p, 32767.0, 3, false);
    const std::vector<std::complex<float>> half = RunPath(p, 16384.0, 3, false);
    EXPECT_EQ(SignFlips(full, half, 32767.0f / 16384.0f), 0);
}

INSTANTIATE_TEST_SUITE_P(AllPaths, DownConvertPath, ::testing::ValuesIn(Paths()),
                         [](const ::testing::TestParamInfo<Path>& testInfo) { return testInfo.param.name; });

TEST(DownConvert, RefusesWithoutAConverterAndLeavesTheBlockAlone) {
    DspRig rig;
    std::vector<int16_t> i = {1, 2, 3, 4}, q = {5, 6, 7, 8};
    const std::vector<int16_t> i0 = i, q0 = q;
    rig.a->downConvert.Enable = 0;
    rig.a->downConvert.DecM = 4;
    EXPECT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), 4, 1), quensa_api_NotEnabled);
    rig.a->downConvert.Enable = 1;
    rig.a->downConvert.DecM = 1;
    EXPECT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), 4, 1), quensa_api_NotEnabled);
    EXPECT_EQ(i, i0);
    EXPECT_EQ(q, q0);

    rig.a->downConvert.DecM = 4;
    EXPECT_EQ(DownConvert(rig.service, *rig.a, i.data(), nullptr, 4, 1), quensa_api_InvalidParam);
    EXPECT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), tolvan_MaxBlockSamples + 4, 1),
              quensa_api_InvalidParam);
    EXPECT_EQ(i, i0);
}

TEST(DownConvert, Ms6OutputsFallOnMultiplesOfThreeAndEachBlockStartsANewPhase) {
    DspRig rig;
    Configure(*rig.a, Paths()[2]);
    // An impulse at offset 3 of a 7-sample block (outputs at 0, 3, 6) and again at offset 0 of
    // the next: both land on an output's newest tap.
    std::vector<int16_t> i(7, 0), q(7, 0);
    i[3] = 30000;
    ASSERT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), 7, 1), quensa_api_Success);
    EXPECT_EQ(tolvan_DownConvertOutputCount(rig.a->downConvert, 7), 3u);
    std::vector<int16_t> i2(7, 0), q2(7, 0);
    ASSERT_EQ(DownConvert(rig.service, *rig.a, i2.data(), q2.data(), 7, 0), quensa_api_Success);
    // The impulse was the fourth-last input of block one, so output 0 of block two meets it
    // at tap 53 of 58, whose coefficient equals h[4].
    const int32_t lo =
        static_cast<int32_t>(std::lround(32767.0 * std::cos(2.0 * vt::kPi * 79.0 * 3.0 / 300.0)));
    const int32_t mixed = (30000 * lo + 16384) >> 15;
    EXPECT_EQ(i2[0], static_cast<int16_t>((mixed * DEC3FILT58[4] + 16384) >> 15));
}

TEST(DownConvert, HdrTablesFollowTheMixingFrequency) {
    EXPECT_EQ(tolvan_HdrMixTable(135000).lookupSize, 400);
    EXPECT_EQ(tolvan_HdrMixTable(600000).lookupSize, 48);
    for (int32_t frf : {135000, 250000, 516000, 1900000, 875000}) {
        const tolvan_HdrMixTableT& t = tolvan_HdrMixTable(frf);
        EXPECT_EQ(double(t.m) / t.lookupSize, (frf == 875000 ? 875000.0 : double(frf)) / 6e6);
        // A quarter cycle ahead: the Q entry is -32767 sin of the I entry's angle.
        for (int k = 0; k < t.lookupSize; ++k) {
            const double a = vt::kTwoPi * t.m * k / t.lookupSize;
            EXPECT_NEAR(t.table[(k + t.qStart) % t.lookupSize], -32767.0 * std::sin(a), 0.5 + 1e-9);
        }
    }
}

TEST(DownConvert, Hdr8PhaseStaysInOneTurn) {
    DspRig rig;
    Configure(*rig.a, Paths()[7]);
    rig.a->downConvert.Frf = 1900000;
    std::vector<int16_t> i(8064, 100), q(8064, 0);
    for (int b = 0; b < 5; ++b) {
        ASSERT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), 8064, b == 0), quensa_api_Success);
        EXPECT_GE(rig.a->downConvert.hdrPhase, 0.0);
        EXPECT_LT(rig.a->downConvert.hdrPhase, vt::kTwoPi);
    }
    EXPECT_DOUBLE_EQ(rig.a->downConvert.phi, vt::kTwoPi * 1900000.0 / 8e6);
}

}  // namespace

namespace {

// The quarter-rate paths skip the mixer's zero samples; the result must equal the full filter.
template <size_t N, const auto& H, int D>
void ExpectSparseEqualsFull() {
    tolvan_DspScratchT scratch;
    std::vector<int16_t> full(64), sparse(64);
    for (size_t parity : {size_t{0}, size_t{1}}) {
        tolvan_FirHistory<N> fullHistory, sparseHistory;
        for (int block = 0; block < 3; ++block) {
            for (uint32_t k = 0; k < 64; ++k) {
                const int32_t v = ((k + parity) % 2 == 0) ? int32_t(k * 977 % 60000) - 30000 : 0;
                scratch.samples(0)[k] = v;
                scratch.samples(1)[k] = v;
            }
            const uint32_t outCount = 64 / D;
            tolvan_FirStage<N, H, D>(fullHistory, scratch.samples(0), outCount, 64, full.data());
            tolvan_FirStageSparse<N, H, D>(sparseHistory, scratch.samples(1), outCount, 64, sparse.data(),
                                           parity);
            EXPECT_EQ(full, sparse) << "block " << block << " parity " << parity;
        }
    }
}

TEST(DownConvert, SparseStagesEqualTheFullFilterOnQuarterRateSamples) {
    ExpectSparseEqualsFull<23, HBFILT23, 1>();
    ExpectSparseEqualsFull<23, HBFILT23, 2>();
    ExpectSparseEqualsFull<51, ADSBFILT51, 1>();
}

}  // namespace

namespace {

// The settings that the receiver state derives from rate, bandwidth and IF select the path that
// the tone measurements above cover.
TEST(DownConvert, DerivedSettingsRunTheirPath) {
    struct Case {
        double fsMHz;
        uint32_t bw;
        int32_t ifType;
        double loHz;
        double outRate;
        uint32_t block;
    };
    for (const Case& c :
         {Case{2.0, 200, 450, 450e3, 500e3, 2016}, Case{2.0, 600, 450, 450e3, 1e6, 2016},
          Case{6.0, 1536, 1620, 1.58e6, 2e6, 6048}, Case{8.192, 1536, 2048, 2.048e6, 2.048e6, 8064}}) {
        DspRig rig;
        initDownConverterState({}, 1, false, c.fsMHz, c.bw, c.ifType, 0, rig.a->downConvert);
        RealTone tone(c.fsMHz * 1e6, c.loHz + 20e3, 16384.0);
        std::vector<std::complex<float>> out;
        for (int b = 0; b < 6; ++b) {
            std::vector<int16_t> i = tone.Next(c.block), q(c.block, 0);
            ASSERT_EQ(DownConvert(rig.service, *rig.a, i.data(), q.data(), c.block, b == 0),
                      quensa_api_Success);
            if (b > 0) {
                AppendComplex(out, i.data(), q.data(),
                              tolvan_DownConvertOutputCount(rig.a->downConvert, c.block));
            }
        }
        EXPECT_EQ(out.size(), static_cast<size_t>(std::lround(5 * c.block * c.outRate / (c.fsMHz * 1e6))))
            << c.fsMHz;
        EXPECT_NEAR(vt::FindToneFrequency(std::span<const std::complex<float>>(out), c.outRate), -20e3,
                    c.outRate / out.size())
            << c.fsMHz;
    }
}

}  // namespace
