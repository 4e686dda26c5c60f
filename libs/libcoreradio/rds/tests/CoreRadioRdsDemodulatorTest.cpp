#include "rds/CoreRadioRdsDemodulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/CoreRadioFilterDesign.h"
#include "rds/CoreRadioRdsDecoder.h"
#include "rds/CoreRadioRdsGroupDecoder.h"
#include "rds/tests/RdsTestSignals.h"
#include "testing/RdsEncoder.h"

namespace {

using veltrix::testing::RdsEncoder;
using veltrix::testing::RdsStation;
using Type = CoreRadioRdsGroupDecoder::RdsUpdateType;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

TEST(RdsDemodulator, ConfigureChoosesDecimationAndMatchedFilter) {
    struct Case {
        double fs;
        uint32_t stages;
        double fd;
        uint32_t taps;
    };
    const Case cases[] = {
        {250000.0, 4, 15625.0, 31}, {192000.0, 4, 12000.0, 23}, {304000.0, 5, 9500.0, 19},
        {228000.0, 4, 14250.0, 27}, {24000.0, 1, 12000.0, 23},  {12000.0, 1, 6000.0, 15},
    };
    for (const Case& c : cases) {
        CoreRadioRdsDemodulator demodulator;
        ASSERT_TRUE(demodulator.Configure(c.fs)) << c.fs;
        EXPECT_EQ(demodulator.GetStageCount(), c.stages) << c.fs;
        EXPECT_DOUBLE_EQ(demodulator.GetDecimatedRate(), c.fd) << c.fs;
        EXPECT_EQ(demodulator.GetMatchedFilterTaps(), c.taps) << c.fs;
    }
    CoreRadioRdsDemodulator demodulator;
    for (double bad : {0.0, -250000.0, std::nan(""), HUGE_VAL}) {
        EXPECT_FALSE(demodulator.Configure(bad));
    }
    EXPECT_EQ(demodulator.GetSampleRate(), 0.0);
}

TEST(RdsDemodulator, MatchedFilterIsFiniteAtEveryRate) {
    // At 9500 Hz (and 28500 Hz) tap times fall exactly on 1/8 and 3/8 bit, where the pulse formula
    // is 0/0; the taps there must follow the pulse continuously.
    for (double rate : {6000.0, 9500.0, 12000.0, 15625.0, 19000.0, 28500.0, 38000.0, 3166.6666666666665}) {
        SCOPED_TRACE(rate);
        std::vector<float> taps;
        ASSERT_TRUE(CoreRadioRdsDemodulator::CreateMatchedFilter(taps, rate));
        const size_t h = taps.size() / 2;
        double sumAbs = 0.0;
        for (size_t i = 0; i < taps.size(); ++i) {
            ASSERT_TRUE(std::isfinite(taps[i])) << "tap " << i;
            EXPECT_FLOAT_EQ(taps[i], -taps[taps.size() - 1 - i]);
            sumAbs += std::fabs(taps[i]);
        }
        EXPECT_EQ(taps[h], 0.0f);
        EXPECT_NEAR(sumAbs, 1.0, 1e-5);

        std::vector<float> nearby;
        ASSERT_TRUE(CoreRadioRdsDemodulator::CreateMatchedFilter(nearby, rate * (1.0 + 1e-7)));
        ASSERT_EQ(nearby.size(), taps.size());
        for (size_t i = 0; i < taps.size(); ++i) {
            EXPECT_NEAR(taps[i], nearby[i], 1e-5) << "tap " << i;
        }
    }
    std::vector<float> taps{1.0f};
    EXPECT_FALSE(CoreRadioRdsDemodulator::CreateMatchedFilter(taps, 0.0));
    EXPECT_TRUE(taps.empty());
}

TEST(RdsDemodulator, CarrierLoopStaysWithinItsPullRange) {
    const double fs = 250000.0;
    CoreRadioRdsDemodulator demodulator;
    ASSERT_TRUE(demodulator.Configure(fs));
    EXPECT_DOUBLE_EQ(demodulator.GetPllUpperLimit(), -kTwoPi * 56988.0 / fs);
    EXPECT_DOUBLE_EQ(demodulator.GetPllLowerLimit(), -kTwoPi * 57012.0 / fs);
    // Strong carriers on either side and plain noise: the loop frequency never leaves its range.
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double carrier : {56500.0, 57600.0, 0.0}) {
        SCOPED_TRACE(carrier);
        demodulator.Reset();
        double lowest = 0.0, highest = -10.0;
        for (size_t i = 0; i < 40000; ++i) {
            const double p = kTwoPi * carrier * static_cast<double>(i) / fs;
            complex_t x = carrier > 0.0
                              ? complex_t{static_cast<float>(std::cos(p)), static_cast<float>(std::sin(p))}
                              : complex_t{static_cast<float>(noise(rng)), static_cast<float>(noise(rng))};
            CoreRadioBuffer<complex_t> one{&x, 1};
            demodulator.ExecutePll(one, one);
            lowest = std::min(lowest, demodulator.GetPllFrequency());
            highest = std::max(highest, demodulator.GetPllFrequency());
        }
        EXPECT_LE(highest, demodulator.GetPllUpperLimit());
        EXPECT_GE(lowest, demodulator.GetPllLowerLimit());
    }
    demodulator.Reset();
    EXPECT_DOUBLE_EQ(demodulator.GetPllFrequency(), -kTwoPi * 57000.0 / fs);
}

TEST(RdsDemodulator, ANonFiniteSampleLeavesTheCarrierLoopWorking) {
    const double fs = 250000.0;
    CoreRadioRdsDemodulator demodulator;
    ASSERT_TRUE(demodulator.Configure(fs));
    // A carrier 5 Hz above 57 kHz with a NaN and an infinity among its samples, in blocks of
    // several lengths: the loop's frequency stays a number in its range and settles on the
    // carrier.
    std::vector<complex_t> x(250000);
    for (size_t i = 0; i < x.size(); ++i) {
        const double p = kTwoPi * 57005.0 * static_cast<double>(i) / fs;
        x[i] = {static_cast<float>(std::cos(p)), static_cast<float>(std::sin(p))};
    }
    x[1000].re = NAN;
    x[2001].im = INFINITY;
    size_t start = 0;
    for (size_t length : {size_t{1}, size_t{999}, size_t{33}, size_t{40000}}) {
        CoreRadioBuffer<complex_t> block{x.data() + start, length};
        demodulator.ExecutePll(block, block);
        start += length;
    }
    CoreRadioBuffer<complex_t> rest{x.data() + start, x.size() - start};
    demodulator.ExecutePll(rest, rest);
    ASSERT_TRUE(std::isfinite(demodulator.GetPllFrequency()));
    EXPECT_LE(demodulator.GetPllFrequency(), demodulator.GetPllUpperLimit());
    EXPECT_GE(demodulator.GetPllFrequency(), demodulator.GetPllLowerLimit());
    EXPECT_NEAR(-demodulator.GetPllFrequency() * fs / kTwoPi, 57005.0, 1.0);
}

TEST(RdsDemodulator, EmptyBlockStillReportsTheConstellation) {
    CoreRadioRdsDemodulator demodulator;
    ASSERT_TRUE(demodulator.Configure(250000.0));
    int calls = 0;
    uint32_t lastCount = 99;
    demodulator.SetConstellationFunction([&](CoreRadioBuffer<complex_t>&, uint32_t count) {
        ++calls;
        lastCount = count;
    });
    demodulator.Process(nullptr, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastCount, 0u);
}

TEST(RdsDemodulator, BandPassAtTheLowerRateAnswersAsTheOneAtTheChannelRate) {
    // The band-pass runs on the mixed signal at fs / 2^(c - 1); its response there, read at
    // f - 57 kHz, must be that of the 101-tap band-pass at fs (the positive-frequency half of
    // it), across the band the stages after it let through.
    for (double fs : {250000.0, 192000.0, 304000.0, 480000.0}) {
        SCOPED_TRACE(::testing::Message() << "fs " << fs);
        CoreRadioRdsDemodulator demodulator;
        ASSERT_TRUE(demodulator.Configure(fs));
        const uint32_t stages = demodulator.GetStageCount();
        std::vector<complex_t> low;
        ASSERT_TRUE(CoreRadioRdsDemodulator::CreateDecimatedBandPass(low, fs, stages));
        std::vector<float> full;
        ASSERT_TRUE(CoreRadioFilterDesign::BandPass(full, 101, 57000.0, 59500.0, fs));
        const double rate = fs / std::ldexp(1.0, static_cast<int>(stages) - 1);
        const auto lowResponse = [&](double f) {
            std::complex<double> sum = 0.0;
            const double centre = (static_cast<double>(low.size()) - 1.0) / 2.0;
            for (size_t k = 0; k < low.size(); ++k) {
                sum += std::complex<double>(low[k].re, low[k].im) *
                       std::polar(1.0, -kTwoPi * f * (static_cast<double>(k) - centre) / rate);
            }
            return std::abs(sum);
        };
        const auto fullResponse = [&](double f) {
            std::complex<double> sum = 0.0;
            for (size_t k = 0; k < full.size(); ++k) {
                sum += static_cast<double>(full[k]) *
                       std::polar(1.0, -kTwoPi * f * (static_cast<double>(k) - 50.0) / fs);
            }
            return std::abs(sum);
        };
        for (double offset = -6000.0; offset <= 6000.0; offset += 250.0) {
            SCOPED_TRACE(offset);
            const double expected = fullResponse(57000.0 + offset);
            EXPECT_NEAR(lowResponse(offset), expected, 0.01 + 0.02 * expected);
        }
    }
}

TEST(RdsDemodulator, CarrierLoopOfTheBlocksFollowsTheSubcarrierWithinItsPullRange) {
    // Process mixes by the nominal 57 kHz and runs the loop after the decimation; the loop's
    // frequency, still in the units of fs, must follow a subcarrier inside the pull range and
    // never leave the range, with the mixing by table (250 kHz) and by rotor (250000.25 Hz).
    struct Case {
        double fs;
        double subcarrierHz;  // 0: noise alone
        double expectedHz;    // where the loop settles; 0: anywhere within the range
    };
    // A carrier far outside the range only beats against the loop: it stays within the limits.
    const Case cases[] = {
        {250000.0, 57005.0, 57005.0}, {250000.0, 56994.0, 56994.0}, {250000.0, 57600.0, 0.0},
        {250000.0, 56500.0, 0.0},     {250000.0, 0.0, 0.0},         {250000.25, 57005.0, 57005.0},
        {250000.25, 57600.0, 0.0},    {192000.0, 56996.0, 56996.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fs " << c.fs << " subcarrier " << c.subcarrierHz);
        CoreRadioRdsDemodulator demodulator;
        ASSERT_TRUE(demodulator.Configure(c.fs));
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0.0, 0.01);
        const uint32_t block = (static_cast<uint32_t>(c.fs / 1000.0 * 50.0) + 8u) & ~7u;
        std::vector<float> mpx(block);
        uint64_t sample = 0;
        for (int b = 0; b < 80; ++b) {
            for (float& x : mpx) {
                const double t = static_cast<double>(sample++) / c.fs;
                x = static_cast<float>(
                    (c.subcarrierHz > 0.0 ? 0.04 * std::sin(kTwoPi * c.subcarrierHz * t) : 0.0) +
                    (c.subcarrierHz > 0.0 ? noise(rng) : 100.0 * noise(rng)));
            }
            demodulator.Process(mpx.data(), block);
            ASSERT_TRUE(std::isfinite(demodulator.GetPllFrequency()));
            ASSERT_LE(demodulator.GetPllFrequency(), demodulator.GetPllUpperLimit());
            ASSERT_GE(demodulator.GetPllFrequency(), demodulator.GetPllLowerLimit());
        }
        if (c.expectedHz > 0.0) {
            EXPECT_NEAR(-demodulator.GetPllFrequency() * c.fs / kTwoPi, c.expectedHz, 0.5);
        }
    }
}

TEST(RdsDemodulator, DecodesAGeneratedStationFromTheMultiplex) {
    struct Case {
        double fs;
        double pilotPhase;
    };
    // 304 kHz is the WFM channel of a 2.432 MS/s device, decimated to 9500 Hz here; 480 kHz that
    // of a 1.92 MS/s device, where a quarter of the rate lies far above the subcarrier.
    // 250000.25 Hz has no short period of the 57 kHz mixing: the rotor turns instead of the table.
    const Case cases[] = {
        {250000.0, 0.4}, {192000.0, -2.0}, {304000.0, 1.1}, {480000.0, 2.5}, {250000.25, -0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fs " << c.fs);
        RdsStation station;
        station.pi = 0xC201;
        station.pty = 7;
        station.ps = "RDS TEST";
        station.radioText = "Generated multiplex decoded end to end";
        station.radioTextEndMark = true;
        RdsEncoder encoder(station);
        const auto mpx = rds_test::BroadcastMultiplex(encoder, c.fs, 3.5, c.pilotPhase, 5);

        CoreRadioRdsDemodulator demodulator;
        CoreRadioRdsDecoder blocks;
        CoreRadioRdsGroupDecoder groups;
        std::vector<CoreRadioRdsGroupDecoderUpdate> updates;
        uint32_t constellationCalls = 0;
        uint32_t maxPoints = 0;
        ASSERT_TRUE(demodulator.Configure(c.fs));
        demodulator.SetBitFunction([&](bool bit) { blocks.ExecuteBit(bit); });
        blocks.SetGroupFunction([&](uint32_t a, uint32_t b, uint32_t cc, uint32_t d, bool v) {
            groups.ExecuteGroup(a, b, cc, d, v);
        });
        groups.SetUpdateCallback([&](Type type, uint16_t pi, const std::string& ps, const std::string& rt,
                                     const std::string& pty, bool flag) {
            updates.push_back({type, pi, ps, rt, pty, flag});
        });
        demodulator.SetConstellationFunction([&](CoreRadioBuffer<complex_t>&, uint32_t count) {
            ++constellationCalls;
            maxPoints = std::max(maxPoints, count);
        });

        // 50 ms blocks as the RDS worker cuts them.
        const uint32_t block = (static_cast<uint32_t>(c.fs / 1000.0 * 50.0) + 8u) & ~7u;
        for (size_t pos = 0; pos + block <= mpx.size(); pos += block) {
            demodulator.Process(mpx.data() + pos, block);
        }

        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(updates[0]._updateType, Type::PiCode);
        EXPECT_EQ(updates[0]._piCode, station.pi);
        std::string ps, rt, pty;
        for (const auto& u : updates) {
            if (u._updateType == Type::Ps) {
                ps = u._programService;
            } else if (u._updateType == Type::RadioText) {
                rt = u._radioText;
            } else if (u._updateType == Type::Pty) {
                pty = u._programType;
            } else {
                EXPECT_EQ(u._updateType, Type::PiCode);
                EXPECT_EQ(u._piCode, station.pi);
            }
        }
        EXPECT_EQ(ps, encoder.ExpectedPs());
        EXPECT_EQ(rt, encoder.ExpectedRadioText());
        EXPECT_EQ(pty, "Culture");
        EXPECT_EQ(constellationCalls, mpx.size() / block);
        EXPECT_GT(maxPoints, 50u);
        EXPECT_LE(maxPoints, 100u);
    }
}

TEST(RdsDemodulator, DiscriminatorClicksDoNotTurnBits) {
    // Near the FM threshold the discriminator gives clicks: pulses of a whole turn of phase
    // (2 pi at its pi/4 scale) within a few samples, nearly half a turn a sample at their
    // peak; here 140 a second of either sign on a clean station. Each would land in the RDS band above the
    // subcarrier's level and turn a bit or two, losing most groups; drawn over, they cost nothing.
    constexpr double kFs = 250000.0;
    RdsStation station;
    RdsEncoder encoder(station);
    auto mpx = rds_test::BroadcastMultiplex(encoder, kFs, 4.0, 0.3, 8);
    std::mt19937 rng(3);
    const float area = static_cast<float>(0.25 * std::numbers::pi * kTwoPi);
    for (size_t at = 900; at + 3 < mpx.size(); at += 1500 + rng() % 800) {
        const float sign = (rng() & 1) != 0 ? 1.0f : -1.0f;
        mpx[at] += sign * 0.48f * area;
        mpx[at + 1] += sign * 0.48f * area;
        mpx[at + 2] += sign * 0.04f * area;
    }

    CoreRadioRdsDemodulator demodulator;
    CoreRadioRdsDecoder blocks;
    ASSERT_TRUE(demodulator.Configure(kFs));
    demodulator.SetBitFunction([&](bool bit) { blocks.ExecuteBit(bit); });
    uint32_t groups = 0;
    uint32_t repaired = 0;
    blocks.SetGroupFunction([&](uint32_t, uint32_t, uint32_t, uint32_t, bool) {
        ++groups;
        repaired += blocks.GetGroupRepairs() > 0 ? 1 : 0;
    });
    const uint32_t block = 12504;
    for (size_t pos = 0; pos + block <= mpx.size(); pos += block) {
        demodulator.Process(mpx.data() + pos, block);
    }
    // 4 s hold 45 groups; the first takes the loops a few tenths of a second to settle.
    EXPECT_GE(groups, 40u);
    EXPECT_EQ(repaired, 0u);
}

}  // namespace
