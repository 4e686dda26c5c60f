#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "dsp/CoreRadioAmDemodulator.h"
#include "dsp/CoreRadioComplexNco.h"
#include "dsp/CoreRadioComplexNcoGenericImpl.h"
#include "dsp/CoreRadioFmDemodulator.h"
#include "dsp/CoreRadioSsbDemodulator.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST(CoreRadioComplexNco, FrequencyAndAmplitudeOverTenMillionSamples) {
    struct Case {
        double rate;
        double offset;  // whole hertz go through Configure, the others through the precise setter
    };
    // 585.9375 and 390.625 Hz are residuals the down-converter's bin grid leaves at 2 MS/s.
    const Case cases[] = {{48000, -7777},      {250000, 1},      {2000000, 123457},
                          {250000, -585.9375}, {62500, 390.625}, {48000, 0.25}};
    constexpr uint64_t kTotal = 10000000;
    constexpr unsigned kBlock = 65536;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, offset " << c.offset);
        CoreRadioComplexNco nco;
        if (c.offset == std::trunc(c.offset)) {
            nco.Configure(c.rate, static_cast<int>(c.offset));
        } else {
            nco.Configure(c.rate, 0);
            nco.SetPreciseFrequencyOffset(c.offset);
            EXPECT_EQ(nco.GetPreciseFrequencyOffset(), c.offset);
            EXPECT_EQ(nco.GetFrequencyOffset(), static_cast<int>(c.offset));
        }
        std::vector<complex_t> in(kBlock, complex_t{1.0f, 0.0f}), out(kBlock);
        double phase = 0.0;  // unwrapped, radians
        complex_t previous{1.0f, 0.0f};
        double worstMagnitudeError = 0.0;
        uint64_t done = 0;
        bool first = true;
        while (done < kTotal) {
            const unsigned n = static_cast<unsigned>(std::min<uint64_t>(kBlock, kTotal - done));
            nco.ExecuteNco(in.data(), out.data(), n);
            for (unsigned i = 0; i < n; ++i) {
                const complex_t s = out[i];
                if (first) {
                    EXPECT_EQ(s.re, 1.0f);  // the first sample is multiplied by exactly 1
                    EXPECT_EQ(s.im, 0.0f);
                    first = false;
                } else {
                    const double dot =
                        static_cast<double>(s.re) * previous.re + static_cast<double>(s.im) * previous.im;
                    const double cross =
                        static_cast<double>(s.im) * previous.re - static_cast<double>(s.re) * previous.im;
                    phase += std::atan2(cross, dot);
                }
                worstMagnitudeError = std::max(worstMagnitudeError, std::abs(std::hypot(s.re, s.im) - 1.0));
                previous = s;
            }
            done += n;
        }
        // The oscillator turns by -offset: a component at +offset moves to 0 Hz.
        const double measured = phase / (2.0 * kPi) * c.rate / static_cast<double>(kTotal - 1);
        EXPECT_NEAR(measured, -c.offset, 0.01);
        EXPECT_LT(worstMagnitudeError, 1e-6);
    }
}

TEST(CoreRadioComplexNco, QuarterRateCycleAndPhaseRestart) {
    CoreRadioComplexNco nco;
    nco.Configure(48000, 12000);
    EXPECT_EQ(nco.GetSampleRate(), 48000);
    EXPECT_EQ(nco.GetFrequencyOffset(), 12000);
    std::vector<complex_t> block(10, complex_t{1.0f, 0.0f});
    nco.ExecuteNco(block.data(), block.data(), 10);  // in place
    const complex_t expected[] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(block[i].re, expected[i % 4].re, 1e-6) << i;
        EXPECT_NEAR(block[i].im, expected[i % 4].im, 1e-6) << i;
    }
    // The phase carries over into the next block...
    std::vector<complex_t> next(1, complex_t{1.0f, 0.0f});
    nco.ExecuteNco(next.data(), next.data(), 1);
    EXPECT_NEAR(next[0].re, -1.0f, 1e-6);  // sample 10
    // ...until the offset is set again, even to the same value.
    nco.SetFrequencyOffset(12000);
    next[0] = {1.0f, 0.0f};
    nco.ExecuteNco(next.data(), next.data(), 1);
    EXPECT_EQ(next[0].re, 1.0f);
    EXPECT_EQ(next[0].im, 0.0f);

    // Offset 0: the oscillator is (1, 0) throughout.
    nco.Configure(48000, 0);
    std::vector<complex_t> osc(100);
    nco.StepNco(osc.data(), 100);
    for (const complex_t& v : osc) {
        ASSERT_EQ(v.re, 1.0f);
        ASSERT_EQ(v.im, 0.0f);
    }
    // An empty block changes nothing.
    nco.SetFrequencyOffset(12000);
    nco.StepNco(osc.data(), 0);
    nco.StepNco(osc.data(), 2);
    EXPECT_EQ(osc[0].re, 1.0f);
    EXPECT_NEAR(osc[1].im, -1.0f, 1e-6);
}

// Shifting a block gives each sample times the oscillator value of its place, to the bit: the
// products of the fast lanes are those of the plain complex product, in blocks that fill the lanes
// and blocks that leave some of them over.
TEST(CoreRadioComplexNco, ShiftIsTheProductWithTheOscillatorValues) {
    for (const unsigned int length : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 64u, 1003u, 25008u}) {
        SCOPED_TRACE(length);
        CoreRadioComplexNcoGenericImpl values;
        CoreRadioComplexNcoGenericImpl shift;
        values.Configure(500000.0, -734);
        shift.Configure(500000.0, -734);
        std::vector<complex_t> input(length);
        for (unsigned int i = 0; i < length; ++i) {
            input[i] = {std::sin(0.37f * static_cast<float>(i)) * 0.8f,
                        std::cos(1.3f * static_cast<float>(i))};
        }
        for (int round = 0; round < 2; ++round) {  // the second from where the first stopped
            std::vector<complex_t> osc(length);
            values.StepNco(osc.data(), length);
            std::vector<complex_t> out = input;
            shift.ExecuteNco(out.data(), out.data(), length);
            for (unsigned int i = 0; i < length; ++i) {
                const complex_t x = input[i];
                const complex_t v = osc[i];
                const float re = x.re * v.re - x.im * v.im;
                const float im = x.im * v.re + x.re * v.im;
                ASSERT_EQ(out[i].re, re) << round << " " << i;
                ASSERT_EQ(out[i].im, im) << round << " " << i;
            }
        }
    }
}

// The AVX2 lanes give the portable lanes' outputs to the bit, block after block, whatever the
// lengths leave over after the whole groups of lanes.
TEST(CoreRadioComplexNco, VectorLanesGiveThePortableBits) {
    const double offsets[] = {-734.0, 12345.0, 390.625};
    const unsigned int lengths[] = {1, 5, 8, 31, 32, 33, 47, 64, 100, 1003, 4113, 2};
    for (const double offset : offsets) {
        SCOPED_TRACE(offset);
        CoreRadioComplexNcoGenericImpl fast;
        CoreRadioComplexNcoGenericImpl portable(true);
        fast.Configure(500000.0, 0);
        portable.Configure(500000.0, 0);
        fast.SetPreciseFrequencyOffset(offset);
        portable.SetPreciseFrequencyOffset(offset);
        for (const bool valuesOnly : {true, false}) {
            for (const unsigned int length : lengths) {
                SCOPED_TRACE(testing::Message() << (valuesOnly ? "values " : "shift ") << length);
                std::vector<complex_t> a(length);
                for (unsigned int i = 0; i < length; ++i) {
                    a[i] = {std::sin(0.37f * static_cast<float>(i)), std::cos(1.3f * static_cast<float>(i))};
                }
                std::vector<complex_t> b = a;
                if (valuesOnly) {
                    fast.StepNco(a.data(), length);
                    portable.StepNco(b.data(), length);
                } else {
                    fast.ExecuteNco(a.data(), a.data(), length);
                    portable.ExecuteNco(b.data(), b.data(), length);
                }
                for (unsigned int i = 0; i < length; ++i) {
                    ASSERT_EQ(a[i].re, b[i].re) << i;
                    ASSERT_EQ(a[i].im, b[i].im) << i;
                }
            }
        }
    }
}

// Cutting a stream into blocks of any length keeps the phase and the amplitude: every value stays
// within the rounding of the blocks' restarts (far below one sample's turn, 0.058 rad here at the
// least) of the value the same oscillator gives when it runs the whole stream at once, and on the
// unit circle, through thousands of blocks too short for a whole group of lanes.
TEST(CoreRadioComplexNco, BlocksOfAnyLengthContinueThePhase) {
    struct Case {
        const char* name;
        std::vector<unsigned int> lengths;
        int rounds;
    };
    const Case cases[] = {{"mixed", {1, 31, 32, 33, 7, 100, 64, 5, 1003, 2, 47, 768, 196}, 40},
                          {"short", {3, 5, 7, 1, 2, 6, 31}, 400}};
    const double offsets[] = {12345.0, -2300.0};
    for (const Case& c : cases) {
        for (const double offset : offsets) {
            for (const bool portableOnly : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", offset " << offset << (portableOnly ? ", portable" : ""));
                CoreRadioComplexNcoGenericImpl whole(portableOnly);
                CoreRadioComplexNcoGenericImpl cut(portableOnly);
                whole.Configure(250000.0, static_cast<int>(offset));
                cut.Configure(250000.0, static_cast<int>(offset));
                unsigned int total = 0;
                for (const unsigned int length : c.lengths) {
                    total += length * c.rounds;
                }
                std::vector<complex_t> reference(total);
                whole.StepNco(reference.data(), total);
                std::vector<complex_t> values(total);
                unsigned int done = 0;
                for (int round = 0; round < c.rounds; ++round) {
                    for (const unsigned int length : c.lengths) {
                        cut.StepNco(values.data() + done, length);
                        done += length;
                    }
                }
                double worstDistance = 0.0;
                double worstMagnitudeError = 0.0;
                for (unsigned int i = 0; i < total; ++i) {
                    const double re = static_cast<double>(values[i].re) - reference[i].re;
                    const double im = static_cast<double>(values[i].im) - reference[i].im;
                    worstDistance = std::max(worstDistance, std::hypot(re, im));
                    worstMagnitudeError =
                        std::max(worstMagnitudeError, std::abs(std::hypot(values[i].re, values[i].im) - 1.0));
                }
                EXPECT_LT(worstDistance, 1e-4);
                EXPECT_LT(worstMagnitudeError, 1e-6);
            }
        }
    }
}

TEST(CoreRadioComplexNco, UnconfiguredAndUnusableRates) {
    // Before the first configuration the step is zero: the first output equals the input, the
    // rest are zero.
    CoreRadioComplexNcoGenericImpl raw;
    std::vector<complex_t> block(4, complex_t{0.5f, 0.25f});
    raw.ExecuteNco(block.data(), block.data(), 4);
    EXPECT_EQ(block[0].re, 0.5f);
    EXPECT_EQ(block[0].im, 0.25f);
    EXPECT_EQ(block[3].re, 0.0f);

    // A rate of zero, negative or not a number gives no shift rather than NaN samples.
    for (double rate : {0.0, -48000.0, std::nan("")}) {
        CoreRadioComplexNco nco;
        nco.Configure(rate, 1000);
        std::vector<complex_t> b(64, complex_t{0.5f, -0.5f});
        nco.ExecuteNco(b.data(), b.data(), 64);
        for (const complex_t& v : b) {
            ASSERT_EQ(v.re, 0.5f);
            ASSERT_EQ(v.im, -0.5f);
        }
        // An offset that is not a number gives no shift either.
        nco.Configure(48000, 0);
        nco.SetPreciseFrequencyOffset(std::nan(""));
        EXPECT_EQ(nco.GetPreciseFrequencyOffset(), 0.0);
        nco.ExecuteNco(b.data(), b.data(), 64);
        for (const complex_t& v : b) {
            ASSERT_EQ(v.re, 0.5f);
            ASSERT_EQ(v.im, -0.5f);
        }
        // Once the rate is fixed the oscillator runs normally.
        nco.Configure(48000, 12000);
        nco.StepNco(b.data(), 2);
        EXPECT_NEAR(b[1].im, -1.0f, 1e-6);
    }
}

TEST(CoreRadioComplexNco, OffsetChangedFromAnotherThread) {
    // A control thread sets the offset while the worker runs blocks: every block sees either
    // offset, never a torn state, and the oscillator stays on the unit circle.
    CoreRadioComplexNco nco;
    nco.Configure(48000, 1000);
    std::atomic<bool> stop{false};
    std::thread control([&] {
        for (int i = 0; i < 2000 && !stop; ++i) {
            nco.SetFrequencyOffset(i % 2 == 0 ? 3000 : -3000);
        }
    });
    std::vector<complex_t> b(256);
    for (int i = 0; i < 500; ++i) {
        nco.StepNco(b.data(), 256);
        for (const complex_t& v : b) {
            ASSERT_NEAR(std::hypot(v.re, v.im), 1.0, 1e-5);
        }
    }
    stop = true;
    control.join();
}

TEST(CoreRadioDemodulators, AmSsbAndFm) {
    std::vector<complex_t> in = {{3.0f, 4.0f}, {-3.0f, 4.0f}, {0.0f, 0.0f}};
    std::vector<float> out(3, -1.0f);
    CoreRadioBuffer<complex_t> inBlock{in.data(), in.size()};
    CoreRadioBuffer<float> outBlock{out.data(), out.size()};
    CoreRadioAmDemodulator am;
    am.Demodulate(inBlock, outBlock);
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
    CoreRadioSsbDemodulator ssb;
    ssb.Demodulate(inBlock, outBlock);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], -3.0f);
    EXPECT_EQ(outBlock.length, 3u);

    // FM: +0.1 rad per sample gives 0.1 x pi/4 per sample, after the first sample of a fresh
    // demodulator (0, against the previous sample (0, 0)). The previous sample carries over
    // between blocks.
    CoreRadioFmDemodulator fm(0.5f);
    EXPECT_FLOAT_EQ(fm.GetScale(), static_cast<float>(kPi / 4));
    std::vector<complex_t> rot(200);
    for (size_t i = 0; i < rot.size(); ++i) {
        rot[i] = {static_cast<float>(std::cos(0.1 * i)), static_cast<float>(std::sin(0.1 * i))};
    }
    std::vector<float> audio(200, 9.0f);
    for (size_t start : {0, 70}) {
        const size_t n = start == 0 ? 70 : 130;
        CoreRadioBuffer<complex_t> in2{rot.data() + start, n};
        CoreRadioBuffer<float> out2{audio.data() + start, n};
        fm.Demodulate(in2, out2);
    }
    EXPECT_EQ(audio[0], 0.0f);
    for (size_t i = 1; i < audio.size(); ++i) {
        ASSERT_NEAR(audio[i], 0.1 * kPi / 4, 1e-5) << i;
    }
    // An empty block keeps the previous sample; Reset clears it.
    CoreRadioBuffer<complex_t> empty{rot.data(), 0};
    fm.Demodulate(empty, outBlock);
    CoreRadioBuffer<complex_t> one{rot.data() + 1, 1};
    CoreRadioBuffer<float> oneOut{audio.data(), 1};
    fm.Demodulate(one, oneOut);
    EXPECT_NEAR(audio[0], std::remainder(0.1 - 19.9, 2 * kPi) * kPi / 4, 1e-4);  // against sample 199
    fm.Reset();
    fm.Demodulate(one, oneOut);
    EXPECT_EQ(audio[0], 0.0f);
    fm.SetDeviation(1.0f);
    EXPECT_FLOAT_EQ(fm.GetScale(), static_cast<float>(kPi / 2));
    EXPECT_FLOAT_EQ(fm.GetGain(), 0.5f);

    // A non-finite sample does not linger into the next block.
    std::vector<complex_t> bad = {{std::nanf(""), 0.0f}};
    CoreRadioBuffer<complex_t> badBlock{bad.data(), 1};
    fm.Demodulate(badBlock, oneOut);
    fm.Demodulate(one, oneOut);
    EXPECT_EQ(audio[0], 0.0f);

    // The output block limits what is written.
    std::vector<float> small(1, 7.0f);
    CoreRadioBuffer<float> smallOut{small.data(), 1};
    am.Demodulate(inBlock, smallOut);
    EXPECT_FLOAT_EQ(small[0], 5.0f);
}
