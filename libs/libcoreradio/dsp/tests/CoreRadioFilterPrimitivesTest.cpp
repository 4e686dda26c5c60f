#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "dsp/CoreRadioFilterDesign.h"
#include "dsp/CoreRadioFirDecim.h"
#include "dsp/CoreRadioFirDecimCascade.h"
#include "dsp/CoreRadioFirDecimatorReal.h"
#include "dsp/CoreRadioFirFilterReal.h"
#include "dsp/CoreRadioMovingAverageFilter.h"
#include "dsp/CoreRadioRealInputFastConvolutionFilter.h"
#include "dsp/CoreRadioSecondOrderSection.h"
#include "dsp/CoreRadioWfmDemphasisFilter.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<float> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) {
        x = dist(rng);
    }
    return v;
}

bool AllFinite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(CoreRadioSmoother, CountsInterleavingAndDeemphasis) {
    CoreRadioMovingAverageFilter<float> f;
    f.SetConstant(0.5f);
    std::vector<float> x = {1, 1, 1, 1};
    CoreRadioBuffer<float> empty{x.data(), 0};
    f.Execute(empty, empty, 0);
    EXPECT_EQ(f.GetTotal(), 0.0f);
    CoreRadioBuffer<float> block{x.data(), x.size()};
    f.Execute(block, block, 0);  // count 0: the whole block, in place
    EXPECT_FLOAT_EQ(x[0], 0.5f);
    EXPECT_FLOAT_EQ(x[3], 0.9375f);

    // Interleaved: only even positions are read and written.
    f.Reset();
    std::vector<float> src = {1, 100, 1, 100, 1, 100};
    std::vector<float> dst(6, -7.0f);
    f.ExecuteInterleaved(src.data(), dst.data(), 3);
    EXPECT_FLOAT_EQ(dst[0], 0.5f);
    EXPECT_FLOAT_EQ(dst[4], 0.875f);
    EXPECT_EQ(dst[1], -7.0f);
    EXPECT_EQ(dst[5], -7.0f);

    // Two filters side by side give each the bits of its own runs, over blocks, and keep their
    // states apart (a NaN on one side restarts that side alone).
    {
        CoreRadioMovingAverageFilter<float> left(0.3f), right(0.07f), leftAlone(0.3f), rightAlone(0.07f);
        std::vector<float> a(37), b(37);
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = std::sin(0.7f * static_cast<float>(i));
            b[i] = i == 20 ? kNaN : std::cos(0.3f * static_cast<float>(i));
        }
        std::vector<float> pa = a, pb = b;
        for (size_t from : {size_t{0}, size_t{20}}) {
            const size_t n = from == 0 ? 20 : a.size() - 20;
            left.ExecuteBeside(right, pa.data() + from, pb.data() + from, n);
            CoreRadioBuffer<float> blockA{a.data() + from, n}, blockB{b.data() + from, n};
            leftAlone.Execute(blockA, blockA, 0);
            rightAlone.Execute(blockB, blockB, 0);
        }
        EXPECT_EQ(std::memcmp(pa.data(), a.data(), a.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(pb.data(), b.data(), b.size() * sizeof(float)), 0);
        EXPECT_EQ(left.GetTotal(), leftAlone.GetTotal());
        EXPECT_EQ(right.GetTotal(), 0.0f);  // restarted by the NaN
        EXPECT_TRUE(std::isfinite(left.GetTotal()));
    }

    // Constants outside (0, 1] would make the recursion diverge; NaN inputs must not stick.
    f.SetConstant(3.0f);
    EXPECT_EQ(f.GetConstant(), 1.0f);
    f.SetConstant(kNaN);
    EXPECT_EQ(f.GetConstant(), 1.0f);
    f.SetConstant(0.5f);
    std::vector<float> bad = {kNaN};
    CoreRadioBuffer<float> badBlock{bad.data(), 1};
    f.Execute(badBlock, badBlock, 0);
    std::vector<float> good = {1.0f};
    CoreRadioBuffer<float> goodBlock{good.data(), 1};
    f.Execute(goodBlock, goodBlock, 0);
    EXPECT_FLOAT_EQ(good[0], 0.5f);

    CoreRadioWfmDemphasisFilter d;
    d.Configure(CoreRadioWfmDemphasisFilter::TimeConstant50us, 48000);
    EXPECT_NEAR(d.GetConstant(), 1.0 - std::exp(-1.0 / 2.4), 1e-6);
    EXPECT_NEAR(d.GetConstant(), 0.3408, 1e-4);
    d.Configure(CoreRadioWfmDemphasisFilter::TimeConstant75us, 48000);
    EXPECT_NEAR(d.GetConstant(), 1.0 - std::exp(-1.0 / 3.6), 1e-6);
    EXPECT_EQ(static_cast<int>(CoreRadioWfmDemphasisFilter::TimeConstant75us), 75);
    // Disabled, or a rate that cannot be used: samples pass unchanged.
    for (double rate : {48000.0, 0.0, -1.0}) {
        d.Configure(rate == 48000.0 ? CoreRadioWfmDemphasisFilter::TimeConstantDisabled
                                    : CoreRadioWfmDemphasisFilter::TimeConstant50us,
                    rate);
        std::vector<float> v = {0.25f, -1.0f, 0.5f};
        CoreRadioBuffer<float> b{v.data(), v.size()};
        d.Execute(b, b, 0);
        EXPECT_EQ(v[0], 0.25f);
        EXPECT_EQ(v[1], -1.0f);
        EXPECT_EQ(v[2], 0.5f);
    }
    // Configure clears the state.
    d.Configure(CoreRadioWfmDemphasisFilter::TimeConstant50us, 48000);
    EXPECT_EQ(d.GetTotal(), 0.0f);
    EXPECT_EQ(d.GetSampleRate(), 48000.0);
}

TEST(CoreRadioFirFilterReal, ImpulseBlocksRedesignAndFree) {
    std::vector<float> h;
    ASSERT_TRUE(CoreRadioFilterDesign::BandPass(h, 201, 300, 3000, 12000));
    CoreRadioFirFilterReal fir;
    EXPECT_FALSE(fir.HasFilter());
    ASSERT_TRUE(fir.SetCoefficients(h));
    EXPECT_EQ(fir.GetState()->GetPeriod(), 256u);
    EXPECT_EQ(fir.GetState()->GetLineLength(), 456u);

    // A unit impulse gives the coefficients in order, the first on the impulse's own step.
    std::vector<float> x(300, 0.0f);
    x[0] = 1.0f;
    CoreRadioBuffer<float> block{x.data(), x.size()};
    fir.Execute(block);
    for (size_t j = 0; j < h.size(); ++j) {
        ASSERT_FLOAT_EQ(x[j], h[j]) << j;
    }
    for (size_t j = h.size(); j < x.size(); ++j) {
        ASSERT_EQ(x[j], 0.0f);
    }

    // Blocks of any size give the same output as one long block (the history crosses block
    // boundaries and the line's wrap every 256 samples).
    const std::vector<float> input = Noise(5000, 1);
    std::vector<float> whole = input, pieces = input;
    CoreRadioFirFilterReal a, b;
    a.SetCoefficients(h);
    b.SetCoefficients(h);
    CoreRadioBuffer<float> wb{whole.data(), whole.size()};
    a.Execute(wb);
    size_t done = 0;
    for (size_t n : {1, 7, 255, 256, 257, 1000, 3}) {
        CoreRadioBuffer<float> pb{pieces.data() + done, n};
        b.Execute(pb);
        done += n;
    }
    CoreRadioBuffer<float> rest{pieces.data() + done, pieces.size() - done};
    b.Execute(rest, 0);
    EXPECT_EQ(whole, pieces);

    // A count never reaches past the block.
    std::vector<float> two = {1.0f, 1.0f, 5.0f};
    CoreRadioBuffer<float> twoBlock{two.data(), 2};
    CoreRadioFirFilterReal c;
    c.SetCoefficients(h);
    c.Execute(twoBlock, 1000);
    EXPECT_EQ(two[2], 5.0f);

    // Redesign with the same tap count keeps the history: a steady input stays steady.
    std::vector<float> lowPass;
    ASSERT_TRUE(CoreRadioFilterDesign::LowPass(lowPass, 201, 1000, 12000));
    CoreRadioFirFilterReal dc;
    dc.SetCoefficients(lowPass);
    std::vector<float> ones(600, 1.0f);
    CoreRadioBuffer<float> ob{ones.data(), ones.size()};
    dc.Execute(ob);
    std::vector<float> lowPass2;
    ASSERT_TRUE(CoreRadioFilterDesign::LowPass(lowPass2, 201, 2000, 12000));
    ASSERT_TRUE(dc.SetCoefficients(lowPass2));
    EXPECT_NEAR(dc.Step(1.0f), 1.0f, 1e-5);
    // Another tap count starts from an empty history.
    std::vector<float> lowPass3;
    ASSERT_TRUE(CoreRadioFilterDesign::LowPass(lowPass3, 101, 2000, 12000));
    ASSERT_TRUE(dc.SetCoefficients(lowPass3));
    EXPECT_EQ(dc.GetState()->GetPeriod(), 128u);
    EXPECT_FLOAT_EQ(dc.Step(1.0f), lowPass3[0]);

    // Unusable coefficients are refused and the filter keeps its design.
    std::vector<float> broken(101, 0.0f);
    broken[50] = kNaN;
    EXPECT_FALSE(dc.SetCoefficients(broken));
    EXPECT_FALSE(dc.SetCoefficients(nullptr, 5));
    EXPECT_FALSE(dc.SetCoefficients(lowPass.data(), 0));
    EXPECT_EQ(dc.GetTapCount(), 101u);

    // FreeFilter empties the holder; an empty filter passes blocks unchanged.
    dc.FreeFilter();
    dc.FreeFilter();
    EXPECT_FALSE(dc.HasFilter());
    std::vector<float> v = {0.5f, 2.0f};
    CoreRadioBuffer<float> vb{v.data(), v.size()};
    dc.Execute(vb);
    EXPECT_EQ(v[1], 2.0f);
    // A later design creates the state anew.
    EXPECT_TRUE(dc.DesignLowPass(1000, 63, 12000));
    EXPECT_EQ(dc.GetState()->GetPeriod(), 64u);

    // Period for other tap counts: the smallest power of two above the count.
    for (auto [taps, period] : {std::pair{23u, 32u}, {63u, 64u}, {64u, 128u}, {101u, 128u}, {1u, 2u}}) {
        CoreRadioFirLine<float> line;
        std::vector<float> t(taps, 0.0f);
        ASSERT_TRUE(line.SetTaps(t.data(), taps));
        EXPECT_EQ(line.GetPeriod(), period) << taps;
        EXPECT_EQ(line.GetLineLength(), period + taps - 1) << taps;
    }
}

TEST(CoreRadioFirFilterReal, BlocksMatchSampleBySampleStepsAcrossTailMoves) {
    // Tap counts just below and above a power of two, blocks of uneven sizes that straddle the
    // moves of the line's tail.
    for (uint32_t taps : {1u, 7u, 31u, 33u, 127u}) {
        const std::vector<float> h = Noise(taps, taps);
        CoreRadioFirFilterReal block, step;
        ASSERT_TRUE(block.SetCoefficients(h));
        ASSERT_TRUE(step.SetCoefficients(h));
        const std::vector<float> input = Noise(3000, 99);
        std::vector<float> blocked = input;
        size_t pos = 0;
        for (size_t size : {1, 5, 64, 255, 256, 1000, 1419}) {
            CoreRadioBuffer<float> b{blocked.data() + pos, size};
            block.Execute(b);
            pos += size;
        }
        ASSERT_EQ(pos, input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_NEAR(blocked[i], step.Step(input[i]), 1e-5f) << taps << " " << i;
        }
    }
}

TEST(CoreRadioFirDecim, CountsBlocksAndCascades) {
    const std::vector<float> h = CoreRadioFirDecimatorReal::StageCoefficients(63, 0.25);
    ASSERT_EQ(h.size(), 63u);

    // 5 samples give 2 outputs and leave the fifth unconsumed; 1 sample gives none.
    CoreRadioFirDecim<float> stage;
    ASSERT_TRUE(stage.SetCoefficients(h));
    std::vector<float> five = {1, 2, 3, 4, 5};
    EXPECT_EQ(stage.Execute(five.data(), 5), 2u);
    EXPECT_EQ(five[4], 5.0f);
    CoreRadioFirDecim<float> fresh;
    fresh.SetCoefficients(h);
    std::vector<float> one = {1};
    EXPECT_EQ(fresh.Execute(one.data(), 1), 0u);
    {
        // Nothing was stored: the stage goes on exactly as one that never saw the sample.
        CoreRadioFirDecim<float> untouched;
        untouched.SetCoefficients(h);
        std::vector<float> a = Noise(100, 7), b = a;
        ASSERT_EQ(fresh.Execute(a.data(), a.size()), untouched.Execute(b.data(), b.size()));
        EXPECT_EQ(a, b);
    }

    // Even-sized pieces give the same output as one block.
    const std::vector<float> input = Noise(4096, 2);
    std::vector<float> whole = input, pieces = input;
    CoreRadioFirDecim<float> a, b;
    a.SetCoefficients(h);
    b.SetCoefficients(h);
    const uint64_t n = a.Execute(whole.data(), whole.size());
    ASSERT_EQ(n, 2048u);
    uint64_t produced = 0, consumed = 0;
    for (uint64_t size : {2, 126, 128, 130, 1000, 2710}) {
        // Outputs are written to the start of each piece: collect them.
        std::vector<float> piece(pieces.begin() + consumed, pieces.begin() + consumed + size);
        const uint64_t out = b.Execute(piece.data(), size);
        for (uint64_t i = 0; i < out; ++i) {
            ASSERT_EQ(piece[i], whole[produced + i]) << produced + i;
        }
        produced += out;
        consumed += size;
    }
    EXPECT_EQ(produced, n);

    // The receiver's complex stage: 301 taps wrap every 512 samples over a line of 812.
    std::vector<float> h301;
    ASSERT_TRUE(CoreRadioFilterDesign::LowPass(h301, 301, 0.24, 1.0));
    CoreRadioFirDecim<complex_t> cstage;
    ASSERT_TRUE(cstage.SetCoefficients(h301));
    EXPECT_EQ(cstage.GetTapCount(), 301u);
    std::vector<complex_t> c(3128, complex_t{1.0f, -1.0f});
    CoreRadioBuffer<complex_t> cb{c.data(), c.size()};
    EXPECT_EQ(cstage.Execute(cb), 1564u);
    EXPECT_NEAR(c[1563].re, 1.0f, 1e-5);  // unit gain at zero frequency
    EXPECT_NEAR(c[1563].im, -1.0f, 1e-5);

    // Cascades: b stages turn n samples into n >> b, stage by stage; 0 stages pass unchanged.
    CoreRadioFirDecimatorReal cascade;
    for (uint32_t stages : {0u, 1u, 3u}) {
        ASSERT_TRUE(cascade.Configure(stages, 192000));
        EXPECT_EQ(cascade.GetStageCount(), stages);
        EXPECT_DOUBLE_EQ(cascade.GetOutputRate(), 192000.0 / (1 << stages));
        std::vector<float> v(1003, 1.0f);
        CoreRadioBuffer<float> vb{v.data(), v.size()};
        uint64_t expected = 1003;
        for (uint32_t s = 0; s < stages; ++s) {
            expected /= 2;
        }
        EXPECT_EQ(cascade.Execute(vb), expected);
        if (stages == 0) {
            EXPECT_EQ(v[1002], 1.0f);
        }
    }
    // From one array into another the cascade gives the in-place outputs and leaves its input
    // alone; with no stages it copies.
    for (uint32_t stages : {0u, 1u, 3u}) {
        CoreRadioFirDecimCascade<float> inPlace, apart;
        ASSERT_TRUE(inPlace.Configure(192000, stages, h));
        ASSERT_TRUE(apart.Configure(192000, stages, h));
        for (int round = 0; round < 3; ++round) {
            const std::vector<float> noise = Noise(1003, 10 + round);
            std::vector<float> inPlaceOut = noise, apartOut(noise.size(), 0.0f);
            const uint64_t na = inPlace.Execute(inPlaceOut.data(), inPlaceOut.size(), inPlaceOut.data());
            const uint64_t nb = apart.Execute(noise.data(), noise.size(), apartOut.data());
            ASSERT_EQ(na, nb);
            ASSERT_TRUE(std::equal(inPlaceOut.begin(), inPlaceOut.begin() + na, apartOut.begin())) << stages;
        }
    }
    EXPECT_FALSE(cascade.Configure(CoreRadioFirDecimatorReal::kMaxStages + 1, 192000));
    EXPECT_EQ(cascade.GetStageCount(), 0u);
}

// The straight (not half-band) form reads each block in place and only its first outputs through
// the stored history: over pieces shorter than, as long as and longer than that history, in place
// and from one array into another, real and complex, every output is the direct sum over the whole
// stream.
TEST(CoreRadioFirDecim, StraightFormGivesTheDirectSumsOverAnyPieces) {
    const std::vector<uint64_t> pieces = {1, 2, 7, 22, 44, 45, 46, 60, 301, 600, 601, 602, 1500, 3, 4000};
    uint64_t total = 0;
    for (uint64_t p : pieces) {
        total += p;
    }
    for (uint32_t taps : {23u, 301u}) {
        std::vector<float> h;
        ASSERT_TRUE(CoreRadioFilterDesign::LowPass(h, taps, 0.245, 1.0));
        for (bool inPlace : {true, false}) {
            SCOPED_TRACE(std::to_string(taps) + (inPlace ? " taps, in place" : " taps, apart"));
            CoreRadioFirDecim<float> real;
            CoreRadioFirDecim<complex_t> cplx;
            ASSERT_TRUE(real.SetCoefficients(h));
            ASSERT_TRUE(cplx.SetCoefficients(h));
            ASSERT_FALSE(real.IsHalfBand());
            const std::vector<float> re = Noise(total, taps), im = Noise(total, taps + 1);
            std::vector<float> realOut;
            std::vector<complex_t> cplxOut;
            uint64_t at = 0;
            for (uint64_t p : pieces) {
                // An odd piece leaves its last sample unconsumed: it starts the next piece.
                std::vector<float> r(re.begin() + at, re.begin() + at + p);
                std::vector<complex_t> c(p);
                for (uint64_t k = 0; k < p; ++k) {
                    c[k] = {re[at + k], im[at + k]};
                }
                std::vector<float> rOut(inPlace ? 0 : p / 2 + 1);
                std::vector<complex_t> cOut(inPlace ? 0 : p / 2 + 1);
                const uint64_t nr = real.Execute(r.data(), p, inPlace ? r.data() : rOut.data());
                const uint64_t nc = cplx.Execute(c.data(), p, inPlace ? c.data() : cOut.data());
                ASSERT_EQ(nr, p / 2);
                ASSERT_EQ(nc, p / 2);
                for (uint64_t k = 0; k < nr; ++k) {
                    realOut.push_back(inPlace ? r[k] : rOut[k]);
                    cplxOut.push_back(inPlace ? c[k] : cOut[k]);
                }
                at += 2 * nr;
            }
            for (uint64_t m = 0; m < realOut.size(); ++m) {
                double sr = 0.0, si = 0.0;
                for (uint32_t j = 0; j < taps && j <= 2 * m; ++j) {
                    sr += static_cast<double>(h[j]) * re[2 * m - j];
                    si += static_cast<double>(h[j]) * im[2 * m - j];
                }
                ASSERT_NEAR(realOut[m], sr, 2e-5) << m;
                ASSERT_NEAR(cplxOut[m].re, sr, 2e-5) << m;
                ASSERT_NEAR(cplxOut[m].im, si, 2e-5) << m;
            }
        }
    }
}

// The WFM audio decimators' stages are quarter-rate low-passes, whose ideal taps vanish at every
// even distance from the centre: they run as half-band filters, and give what the straight form
// of the plain design gives but for the rounding the design leaves in those taps.
TEST(CoreRadioFirDecim, QuarterRateStagesRunAsHalfBandFiltersOfTheDesign) {
    const std::vector<float> h = CoreRadioFirDecimatorReal::StageCoefficients(63, 0.25);
    std::vector<float> design;
    ASSERT_TRUE(CoreRadioFilterDesign::LowPass(design, 63, 0.25, 1.0));
    ASSERT_EQ(h.size(), design.size());
    for (size_t j = 0; j < h.size(); ++j) {
        EXPECT_NEAR(h[j], design[j], 1e-7f) << j;
        EXPECT_EQ(h[j], h[h.size() - 1 - j]) << j;
    }
    CoreRadioFirDecim<float> halfBand, straight;
    ASSERT_TRUE(halfBand.SetCoefficients(h));
    ASSERT_TRUE(straight.SetCoefficients(design));
    EXPECT_TRUE(halfBand.IsHalfBand());
    EXPECT_FALSE(straight.IsHalfBand());
    // Blocks of several lengths, so that the history is carried across every kind of seam.
    for (const size_t length : {1000u, 37u, 2u, 4096u, 513u}) {
        const std::vector<float> input = Noise(length & ~size_t{1}, static_cast<uint32_t>(length));
        std::vector<float> a = input, b = input;
        const uint64_t na = halfBand.Execute(a.data(), a.size());
        ASSERT_EQ(na, straight.Execute(b.data(), b.size()));
        for (uint64_t i = 0; i < na; ++i) {
            ASSERT_NEAR(a[i], b[i], 2e-6f) << length << " " << i;
        }
    }
}

TEST(CoreRadioSecondOrderSection, RedesignKeepsOrClearsState) {
    CoreRadioSecondOrderSection s;
    // Not designed: values pass unchanged.
    std::vector<float> v = {1.0f, 2.0f};
    s.Execute(v.data(), 2);
    EXPECT_EQ(v[1], 2.0f);

    ASSERT_TRUE(s.DesignHighPass(48000, 25, 50));
    EXPECT_EQ(s.kind, CoreRadioSecondOrderSection::KindHighPass);
    std::vector<float> noise = Noise(100, 3);
    s.Execute(noise.data(), noise.size());
    const float y1 = s.y1;
    ASSERT_NE(y1, 0.0f);
    // The same high-pass design changes nothing (no click); another clears the state.
    ASSERT_TRUE(s.DesignHighPass(48000, 25, 50));
    EXPECT_EQ(s.y1, y1);
    ASSERT_TRUE(s.DesignHighPass(48000, 30, 50));
    EXPECT_EQ(s.y1, 0.0f);
    // Notch and band-pass designs always start from a clear state.
    s.Execute(noise.data(), noise.size());
    ASSERT_TRUE(s.DesignNotch(250000, 19000, 100));
    EXPECT_EQ(s.x1, 0.0f);
    EXPECT_EQ(s.kind, CoreRadioSecondOrderSection::KindNotch);

    // Two sections with identical settings over the real and imaginary parts of complex samples.
    CoreRadioSecondOrderSection re, im, ref;
    re.DesignBandPass(250000, 19000, 40);
    im = re;
    ref = re;
    std::vector<float> interleaved = Noise(512, 4);
    std::vector<float> imag(256);
    for (int i = 0; i < 256; ++i) {
        imag[i] = interleaved[2 * i + 1];
    }
    re.Execute(interleaved.data(), 256, 2);
    im.Execute(interleaved.data() + 1, 256, 2);
    ref.Execute(imag.data(), 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(interleaved[2 * i + 1], imag[i]);
    }
}

// Settings that used to put a division by zero (or tan at its pole) into a design: every design
// stays finite and stable, and a section recovers once the setting is fixed.
TEST(CoreRadioSecondOrderSection, UnusableSettingsNeverReachTheState) {
    enum Kind { kBandPass, kNotch, kHighPass, kNotchHighPass };
    struct Case {
        Kind kind;
        float f0;
        float bw;
    };
    const double fs = 48000;
    const Case cases[] = {
        {kBandPass, 1000, 0},       {kBandPass, 0, 100},
        {kBandPass, 24000, 100},    {kBandPass, 30000, 100},
        {kBandPass, -5, 100},       {kBandPass, kNaN, 100},
        {kBandPass, 1000, -3},      {kBandPass, 1000, kInf},
        {kNotch, 1000, 0},          {kNotch, 0, 0},
        {kNotch, 24000, 50},        {kNotch, kInf, 50},
        {kHighPass, 0, 0},          {kHighPass, 25, 0},
        {kHighPass, 0, 50},         {kHighPass, 24000, 50},
        {kHighPass, kNaN, kNaN},    {kNotchHighPass, 0, 0},
        {kNotchHighPass, 24000, 0}, {kNotchHighPass, 40000, 0},
        {kNotchHighPass, -1, 0},    {kNotchHighPass, kNaN, 0},
    };
    const std::vector<float> noise = Noise(20000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " f0 " << c.f0 << " bw " << c.bw);
        CoreRadioSecondOrderSection s;
        bool inRange = true;
        switch (c.kind) {
            case kBandPass:
                inRange = s.DesignBandPass(fs, c.f0, c.bw);
                break;
            case kNotch:
                inRange = s.DesignNotch(fs, c.f0, c.bw);
                break;
            case kHighPass:
                inRange = s.DesignHighPass(fs, c.f0, c.bw);
                break;
            case kNotchHighPass:
                inRange = s.DesignNotchHighPass(fs, c.f0);
                break;
        }
        EXPECT_FALSE(inRange) << "the setting should have been reported as clamped";
        EXPECT_TRUE(s.IsDesigned());
        const float coeffs[] = {s.b0, s.b1, s.b2, s.a1, s.a2};
        ASSERT_TRUE(AllFinite(coeffs, 5));
        // Stable: poles inside the unit circle (|a2| < 1 and |a1| < 1 + a2).
        EXPECT_LT(std::abs(s.a2), 1.0f);
        EXPECT_LT(std::abs(s.a1), 1.0f + s.a2);
        std::vector<float> x = noise;
        s.Execute(x.data(), x.size());
        ASSERT_TRUE(AllFinite(x.data(), x.size()));
        double peak = 0;
        for (float v : x) {
            peak = std::max(peak, std::abs(static_cast<double>(v)));
        }
        EXPECT_LT(peak, 1e4);
    }

    // A rate that cannot be used is refused; the section keeps its design.
    CoreRadioSecondOrderSection s;
    ASSERT_TRUE(s.DesignNotch(fs, 1000, 100));
    const float b1 = s.b1;
    for (double rate : {0.0, -48000.0, std::nan("")}) {
        EXPECT_FALSE(s.DesignNotch(rate, 1000, 100));
        EXPECT_FALSE(s.DesignBandPass(rate, 1000, 100));
        EXPECT_FALSE(s.DesignHighPass(rate, 1000, 100));
        EXPECT_FALSE(s.DesignNotchHighPass(rate, 1000));
        EXPECT_EQ(s.b1, b1);
        EXPECT_EQ(s.kind, CoreRadioSecondOrderSection::KindNotch);
    }

    // Non-finite samples reaching a section do not stay in its state.
    std::vector<float> bad = noise;
    bad[100] = kNaN;
    s.Execute(bad.data(), 200);
    std::vector<float> after = noise;
    s.Execute(after.data(), 200);
    EXPECT_TRUE(AllFinite(after.data(), 200));
    bad[0] = kInf;
    s.Execute(bad.data(), 1);
    s.Execute(after.data(), 200);
    EXPECT_TRUE(AllFinite(after.data(), 200));
}

TEST(CoreRadioFilterDesign, DegenerateBandsStayFinite) {
    // Equal band edges, zero width, negative or oversized cut-offs: finite taps, unit gain at the
    // pass band's centre (or zero frequency for low-passes).
    struct Case {
        double lo, hi;
    };
    const double fs = 48000;
    for (const Case c :
         {Case{1000, 1000}, Case{0, 0}, Case{24000, 24000}, Case{30000, 50000}, Case{-100, 100}}) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        std::vector<float> h;
        ASSERT_TRUE(CoreRadioFilterDesign::BandPass(h, 201, c.lo, c.hi, fs));
        ASSERT_TRUE(AllFinite(h.data(), h.size()));
        CoreRadioFirFilterReal fir;
        ASSERT_TRUE(fir.DesignBandPass(c.lo, c.hi, 201, fs));
        std::vector<float> x = Noise(1000, 6);
        CoreRadioBuffer<float> b{x.data(), x.size()};
        fir.Execute(b);
        ASSERT_TRUE(AllFinite(x.data(), x.size()));
    }
    for (double fc : {0.0, -1.0, 1e9, std::nan("")}) {
        std::vector<float> h;
        ASSERT_TRUE(CoreRadioFilterDesign::LowPass(h, 63, fc, fs));
        ASSERT_TRUE(AllFinite(h.data(), h.size()));
        double sum = 0;
        for (float v : h) {
            sum += v;
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
    // Designs that cannot be made are refused and leave the output alone.
    std::vector<float> keep = {1.0f};
    EXPECT_FALSE(CoreRadioFilterDesign::LowPass(keep, 0, 1000, fs));
    EXPECT_FALSE(CoreRadioFilterDesign::LowPass(keep, 63, 1000, 0));
    EXPECT_FALSE(CoreRadioFilterDesign::LowPass(keep, CoreRadioFilterDesign::kMaxTaps + 1, 1000, fs));
    EXPECT_FALSE(CoreRadioFilterDesign::BandPass(keep, 63, std::nan(""), 1000, fs));
    EXPECT_EQ(keep.size(), 1u);

    // Setting-side helper: ordered, inside [0, fs/2], at least minWidth apart.
    struct EdgeCase {
        double lo, hi, expectLo, expectHi;
        bool unchanged;
    };
    for (const EdgeCase e :
         {EdgeCase{300, 3000, 300, 3000, true}, EdgeCase{3000, 300, 300, 3000, false},
          EdgeCase{1000, 1000, 1000, 1010, false}, EdgeCase{24000, 24000, 23990, 24000, false},
          EdgeCase{-50, 30000, 0, 24000, false}}) {
        double lo = e.lo, hi = e.hi;
        EXPECT_EQ(CoreRadioFilterDesign::SanitiseBandEdges(lo, hi, fs, 10.0), e.unchanged);
        EXPECT_EQ(lo, e.expectLo);
        EXPECT_EQ(hi, e.expectHi);
    }
    // Window: symmetric, 0.35875 - 0.48829 + 0.14128 - 0.01168 at the ends, 1 in the middle.
    const std::vector<float> w = CoreRadioFilterDesign::BlackmanHarris(63);
    EXPECT_NEAR(w[0], 6e-5, 1e-6);
    EXPECT_NEAR(w[31], 1.0f, 1e-6);
    EXPECT_NEAR(w[10], w[52], 1e-6);
}

TEST(CoreRadioRealInputFastConvolutionFilter, GivesTheComplexFilterOutputForARealInputInAnySplit) {
    struct Case {
        double fs;
        uint32_t taps;
        double cutoff;
        double shift;
    };
    // The WFM pilot and RDS analytic filters, a short one, one at the smallest N it takes.
    const Case cases[] = {{250000, 2049, 30000, 30000.5},
                          {250000, 2049, 29750, 62500.5},
                          {48000, 513, 4000, 0.5},
                          {48000, 10, 4000, 6000}};
    const std::vector<float> noise = Noise(20000, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE("taps " + std::to_string(c.taps));
        CoreRadioFastConvolutionFilter reference;
        CoreRadioRealInputFastConvolutionFilter filter;
        ASSERT_TRUE(reference.DesignBandPass(c.fs, c.taps, c.cutoff, c.shift));
        ASSERT_TRUE(filter.DesignBandPass(c.fs, c.taps, c.cutoff, c.shift));
        EXPECT_EQ(filter.GetFftSize(), reference.GetFftSize());
        std::vector<complex_t> expected(noise.size());
        for (size_t i = 0; i < noise.size(); ++i) {
            expected[i] = {noise[i], 0.0f};
        }
        reference.Execute(expected.data(), expected.size());
        // Pieces of every kind: empty, single, odd, across and exactly at block ends.
        std::vector<complex_t> out(noise.size(), complex_t{kNaN, kNaN});
        size_t done = 0;
        for (size_t n : {0, 1, 7, 0, 511, 512, 513, 3000, 1, 4096}) {
            filter.Execute(noise.data() + done, out.data() + done, n);
            done += n;
        }
        filter.Execute(noise.data() + done, out.data() + done, noise.size() - done);
        // Noise of unit peak: the outputs are of order 0.5; both forms round differently.
        double worst = 0.0;
        for (size_t i = 0; i < noise.size(); ++i) {
            worst = std::max({worst, std::fabs(double{out[i].re} - expected[i].re),
                              std::fabs(double{out[i].im} - expected[i].im)});
        }
        EXPECT_LT(worst, 2e-6);
        for (size_t i = 0; i < filter.GetFftSize() / 2; ++i) {
            ASSERT_EQ(out[i].re, 0.0f) << i;
            ASSERT_EQ(out[i].im, 0.0f) << i;
        }
    }
}

TEST(CoreRadioRealInputFastConvolutionFilter, RefusesWhatItCannotDesignAndRestartsOnReset) {
    CoreRadioRealInputFastConvolutionFilter filter;
    std::vector<float> in(100, 1.0f);
    std::vector<complex_t> out(100, complex_t{0.25f, 0.25f});
    filter.Execute(in.data(), out.data(), in.size());
    EXPECT_EQ(out[99].re, 0.25f);  // not designed: untouched
    EXPECT_FALSE(filter.DesignBandPass(0, 2049, 30000, 30000.5));
    EXPECT_FALSE(filter.DesignBandPass(250000, 9, 30000, 30000.5));
    EXPECT_FALSE(filter.IsReady());

    // Pass band 2 ... 10 kHz: of a 5 kHz cosine only the positive frequency passes.
    ASSERT_TRUE(filter.DesignBandPass(48000, 513, 4000, 6000));
    std::vector<float> tone(4096);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<float>(std::cos(2 * 3.14159265358979323846 * 5000.0 * i / 48000.0));
    }
    std::vector<complex_t> first(tone.size()), again(tone.size());
    filter.Execute(tone.data(), first.data(), tone.size());
    // A redesign of the same size keeps the stream going; a reset starts it as new.
    ASSERT_TRUE(filter.DesignBandPass(48000, 513, 4000, 6000));
    filter.Reset();
    filter.Execute(tone.data(), again.data(), tone.size());
    for (size_t i = 0; i < tone.size(); ++i) {
        ASSERT_EQ(first[i].re, again[i].re) << i;
        ASSERT_EQ(first[i].im, again[i].im) << i;
    }
    // The tone comes out at half its amplitude after N/2 samples and the group delay.
    EXPECT_NEAR(std::hypot(first[3000].re, first[3000].im), 0.5, 1e-3);
}

TEST(CoreRadioFastConvolutionFilter, LatencyBlocksRedesignAndRecovery) {
    const double fs = 250000;
    CoreRadioFastConvolutionFilter filter;
    // Not designed yet: blocks pass unchanged.
    std::vector<complex_t> pass(10, complex_t{0.5f, 0.5f});
    CoreRadioBuffer<complex_t> passBlock{pass.data(), pass.size()};
    filter.Execute(passBlock);
    EXPECT_EQ(pass[9].re, 0.5f);
    EXPECT_FALSE(filter.IsReady());

    // Designs that cannot be made are refused.
    EXPECT_FALSE(filter.DesignBandPass(0, 2049, 30000, 30000.5));
    EXPECT_FALSE(filter.DesignBandPass(fs, 3, 30000, 30000.5));
    EXPECT_FALSE(filter.IsReady());

    ASSERT_TRUE(filter.DesignBandPass(fs, 2049, 30000, 30000.5));
    EXPECT_EQ(filter.GetFftSize(), 4096u);
    // An impulse: 2048 zeros, then the filter's taps, the largest at the centre (tap 1024).
    std::vector<complex_t> x(8192, complex_t{0.0f, 0.0f});
    x[0] = {1.0f, 0.0f};
    CoreRadioBuffer<complex_t> xb{x.data(), x.size()};
    filter.Execute(xb);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(x[i].re, 0.0f) << i;
        ASSERT_EQ(x[i].im, 0.0f) << i;
    }
    size_t peak = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::hypot(x[i].re, x[i].im) > std::hypot(x[peak].re, x[peak].im)) {
            peak = i;
        }
    }
    EXPECT_EQ(peak, 2048u + 1024u);

    // Any split into blocks gives the same output as one block.
    std::vector<float> noise = Noise(2 * 10000, 7);
    std::vector<complex_t> whole(10000), pieces(10000);
    for (size_t i = 0; i < whole.size(); ++i) {
        whole[i] = pieces[i] = {noise[2 * i], noise[2 * i + 1]};
    }
    CoreRadioFastConvolutionFilter a, b;
    a.DesignBandPass(48000, 513, 4000, 0.5);
    b.DesignBandPass(48000, 513, 4000, 0.5);
    EXPECT_EQ(a.GetFftSize(), 1024u);
    a.Execute(whole.data(), whole.size());
    size_t done = 0;
    for (size_t n : {1, 511, 512, 513, 3000}) {
        b.Execute(pieces.data() + done, n);
        done += n;
    }
    b.Execute(pieces.data() + done, pieces.size() - done);
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_EQ(whole[i].re, pieces[i].re) << i;
        ASSERT_EQ(whole[i].im, pieces[i].im) << i;
    }

    // A redesign of the same FFT size continues without a gap: a tone in both pass bands keeps
    // its level across the change.
    CoreRadioFastConvolutionFilter c;
    c.DesignBandPass(48000, 513, 4000, 0.5);
    std::vector<complex_t> tone(8192);
    for (size_t i = 0; i < tone.size(); ++i) {
        const double ph = 2 * 3.14159265358979323846 * 1000.0 * i / 48000.0;
        tone[i] = {static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
    }
    c.Execute(tone.data(), 4096);
    ASSERT_TRUE(c.DesignBandPass(48000, 513, 3000, 0.5));
    c.Execute(tone.data() + 4096, 4096);
    for (size_t i = 2048; i < tone.size(); ++i) {
        ASSERT_NEAR(std::hypot(tone[i].re, tone[i].im), 1.0, 1e-3) << i;
    }

    // Zero width (equal edges) gives a finite design; non-finite input clears out again.
    ASSERT_TRUE(c.DesignBandPass(48000, 513, 0.0, 0.5));
    ASSERT_TRUE(AllFinite(&c.GetResponse()[0].re, 2 * 1024));
    std::vector<complex_t> poisoned(512, complex_t{0.1f, 0.1f});
    poisoned[10] = {kNaN, 0.0f};
    c.Execute(poisoned.data(), poisoned.size());
    std::vector<complex_t> clean(4096, complex_t{0.1f, 0.1f});
    c.Execute(clean.data(), clean.size());
    EXPECT_TRUE(AllFinite(&clean[3000].re, 2 * 1096));
}
