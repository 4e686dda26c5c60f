// The generator and the measurement functions checked against each other through the plain
// reference receiver, plus the generator's block and level contracts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "testing/SignalGenerator.h"
#include "testing/SignalMeasure.h"
#include "testing/tests/ReferenceReceiver.h"

namespace veltrix::testing {
namespace {

namespace ref = reference;

constexpr double kRate = 2'000'000.0;
constexpr int kDecimation = 40;  // 50 kS/s after the reference receiver
constexpr double kAudioRate = kRate / kDecimation;

enum class Demod { Am, Fm, Product };

struct StationCase {
    std::string name;
    double offsetHz;
    Demod demod;
    double toneHz;
    double expectedAmplitude;   // of the demodulated tone
    double expectedBasebandHz;  // strongest line in complex baseband (sign = sideband); NaN: none
};

// One band carrying every station at once, with noise: each row picks one station out.
class GeneratedBand : public ::testing::TestWithParam<StationCase> {
protected:
    static void SetUpTestSuite() {
        SignalGenerator gen(kRate);
        gen.AddAm(+200'000.0, 0.3, 1000.0, 0.5);
        gen.AddNfm(-350'000.0, 0.3, 1500.0, 3000.0);
        gen.AddUsb(+550'000.0, 0.2, 700.0);
        gen.AddLsb(-600'000.0, 0.2, 1200.0);
        gen.AddCarrier(+800'000.0, 0.1);
        gen.AddNoise(-60.0, 7);
        // Produced in uneven blocks, as a source would.
        const size_t total = static_cast<size_t>(kRate * 1.0);
        band_ = new std::vector<cfloat>(total);
        for (size_t at = 0, block = 1; at < total; at += block, block = block * 3 + 17) {
            block = std::min(block, total - at);
            gen.Generate(band_->data() + at, block);
        }
    }
    static void TearDownTestSuite() {
        delete band_;
        band_ = nullptr;
    }
    static std::vector<cfloat>* band_;
};

std::vector<cfloat>* GeneratedBand::band_ = nullptr;

TEST_P(GeneratedBand, ReferenceReceiverRecoversTheTone) {
    const StationCase& c = GetParam();
    const auto base = ref::Downconvert(*band_, kRate, c.offsetHz, 15'000.0, kDecimation, 801);
    // Skip the filter's start-up.
    const std::vector<ref::cd> settled(base.begin() + 500, base.end());

    std::vector<float> audio;
    switch (c.demod) {
        case Demod::Am:
            audio = ref::EnvelopeAc(settled);
            break;
        case Demod::Fm:
            audio = ref::Discriminator(settled);
            break;
        case Demod::Product:
            audio = ref::RealPart(settled);
            break;
    }

    const double f = FindToneFrequency(audio, kAudioRate, 100.0, 5000.0);
    EXPECT_NEAR(f, c.toneHz, 0.01) << c.name;
    EXPECT_NEAR(ToneAmplitude(audio, kAudioRate, c.toneHz), c.expectedAmplitude, 0.01 * c.expectedAmplitude)
        << c.name;
    const ToneReport r = ToneSnr(audio, kAudioRate, {.bandLowHz = 100.0, .bandHighHz = 10'000.0});
    EXPECT_NEAR(r.frequencyHz, c.toneHz, 0.05) << c.name;
    EXPECT_GT(r.sinadDb, 40.0) << c.name;

    // The sideband is where it belongs: USB above the carrier, LSB below.
    if (std::isnan(c.expectedBasebandHz)) {
        return;
    }
    const auto complexBase = ref::ToFloat(settled);
    EXPECT_NEAR(FindToneFrequency(complexBase, kAudioRate, -5000.0, 5000.0), c.expectedBasebandHz, 0.05)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Stations, GeneratedBand,
    ::testing::Values(
        // AM: carrier 0.3, depth 0.5 -> envelope tone 0.15; in baseband the carrier dominates.
        StationCase{"am", +200'000.0, Demod::Am, 1000.0, 0.15, 0.0},
        // NFM: 3 kHz deviation at 50 kS/s -> 2*pi*3000/50000 rad per sample.
        // (FM at modulation index 2 has no single strongest line in baseband.)
        StationCase{"nfm", -350'000.0, Demod::Fm, 1500.0, 2.0 * kPi * 3000.0 / kAudioRate, std::nan("")},
        StationCase{"usb", +550'000.0, Demod::Product, 700.0, 0.2, +700.0},
        StationCase{"lsb", -600'000.0, Demod::Product, 1200.0, 0.2, -1200.0}),
    [](const auto& testInfo) { return testInfo.param.name; });

TEST(SignalGenerator, CarrierAndNoiseLevelsInTheBand) {
    SignalGenerator gen(kRate);
    gen.AddCarrier(+800'000.0, 0.1);
    gen.AddNoise(-30.0, 3);
    const auto iq = gen.Generate(1 << 20);
    // Carrier -20 dB, noise -30 dB: together -19.59 dB.
    EXPECT_NEAR(LevelDb(iq), 10.0 * std::log10(0.01 + 0.001), 0.05);
    EXPECT_NEAR(ToneLevelDb(iq, kRate, 800'000.0), -20.0, 0.05);
    EXPECT_NEAR(FindToneFrequency(iq, kRate), 800'000.0, 0.01);
    // White noise: a tenth of the band holds a tenth of its power.
    EXPECT_NEAR(BandLevelDb(iq, kRate, -500'000.0, -300'000.0), -40.0, 0.2);
}

TEST(SignalGenerator, BlocksOfAnySizeGiveTheSameSamples) {
    auto build = [] {
        SignalGenerator gen(kRate);
        gen.AddAm(123'456.7, 0.2, 1000.0, 0.7);
        gen.AddNfm(-98'765.4, 0.2, 2000.0, 5000.0);
        gen.AddUsb(10'000.0, 0.1, 333.0);
        gen.AddNoise(-40.0, 11);
        return gen;
    };
    const size_t total = 200'000;
    SignalGenerator whole = build();
    const auto once = whole.Generate(total);

    SignalGenerator blocks = build();
    std::vector<cfloat> pieces(total);
    const size_t sizes[] = {1, 2, 3, 1000, 4095, 7, 65536, 13};
    size_t at = 0;
    for (size_t i = 0; at < total; ++i) {
        const size_t n = std::min(sizes[i % std::size(sizes)], total - at);
        blocks.Generate(pieces.data() + at, n);
        at += n;
    }
    EXPECT_EQ(std::memcmp(once.data(), pieces.data(), total * sizeof(cfloat)), 0);
    EXPECT_EQ(blocks.SamplesGenerated(), total);

    // Reset starts the same signal again.
    blocks.Reset();
    const auto again = blocks.Generate(total);
    EXPECT_EQ(std::memcmp(once.data(), again.data(), total * sizeof(cfloat)), 0);

    // complex_t output carries the same values.
    SignalGenerator asEngine = build();
    const auto engine = asEngine.GenerateComplexT(total);
    for (size_t i = 0; i < total; i += 997) {
        ASSERT_EQ(engine[i].re, once[i].real());
        ASSERT_EQ(engine[i].im, once[i].imag());
    }
}

TEST(SignalGenerator, PhaseRunsOnSmoothlyAcrossBlocksAndLongRuns) {
    // A carrier produced in blocks turns by the same angle from every sample to the next, and
    // after 10^7 samples it is still where the exact phase n*f/fs puts it.
    const double f = 200'001.3;
    SignalGenerator gen(kRate);
    gen.AddCarrier(f, 1.0);
    const double step = 2.0 * kPi * f / kRate;
    std::vector<cfloat> block(65'521);
    cfloat last(1.0f, 0.0f);
    uint64_t n = 0;
    double worstStep = 0.0;
    while (n < 10'000'000) {
        gen.Generate(block.data(), block.size());
        for (const auto& s : block) {
            if (n > 0) {
                const double d = std::arg(std::complex<double>(s) * std::conj(std::complex<double>(last)));
                worstStep = std::max(worstStep, std::abs(d - step));
            }
            last = s;
            ++n;
        }
    }
    EXPECT_LT(worstStep, 1e-6);
    // The sample just produced is number n - 1.
    const long double exactCycles = std::fmod(static_cast<long double>(n - 1) * f / kRate, 1.0L);
    const double exact = 2.0 * kPi * static_cast<double>(exactCycles);
    const double error = std::arg(std::complex<double>(last) * std::polar(1.0, -exact));
    EXPECT_LT(std::abs(error), 1e-6);
}

TEST(SignalGenerator, NoiseIsReproduciblePerSeedAndWhite) {
    SignalGenerator a(48'000.0), b(48'000.0), c(48'000.0);
    a.AddNoise(-10.0, 5);
    b.AddNoise(-10.0, 5);
    c.AddNoise(-10.0, 6);
    const auto na = a.Generate(1 << 18);
    const auto nb = b.Generate(1 << 18);
    const auto nc = c.Generate(1 << 18);
    EXPECT_EQ(std::memcmp(na.data(), nb.data(), na.size() * sizeof(cfloat)), 0);
    EXPECT_NE(std::memcmp(na.data(), nc.data(), na.size() * sizeof(cfloat)), 0);
    EXPECT_NEAR(LevelDb(na), -10.0, 0.05);
    // Flat: equal slices of the band hold equal power; I and Q are uncorrelated.
    EXPECT_NEAR(BandLevelDb(na, 48'000.0, -24'000.0, -12'000.0), BandLevelDb(na, 48'000.0, 6'000.0, 18'000.0),
                0.2);
    double iq = 0.0, ii = 0.0;
    for (const auto& s : na) {
        iq += static_cast<double>(s.real()) * s.imag();
        ii += static_cast<double>(s.real()) * s.real();
    }
    EXPECT_LT(std::abs(iq / ii), 0.01);
}

TEST(SignalGenerator, StationsCanBeRetunedAndSilencedWithoutPhaseJumps) {
    SignalGenerator gen(48'000.0);
    auto& carrier = gen.AddCarrier(1000.0, 0.5);
    auto first = gen.Generate(48'000);
    carrier.SetAmplitude(0.0);
    EXPECT_LT(LevelDb(gen.Generate(1000)), -250.0);
    carrier.SetAmplitude(0.5);
    carrier.SetOffsetHz(2000.0);
    const auto second = gen.Generate(48'000);
    EXPECT_NEAR(FindToneFrequency(second, 48'000.0), 2000.0, 0.01);
    EXPECT_NEAR(ToneAmplitude(second, 48'000.0, 2000.0), 0.5, 1e-4);
    // The phase ran on through the silent block: 1000 samples at 1 kHz = 20.8333 cycles.
    const double before = std::arg(std::complex<double>(first.back()));
    const double expected = before + 2.0 * kPi * 1000.0 / 48'000.0 * 1001.0;
    const double got = std::arg(std::complex<double>(second.front()));
    EXPECT_NEAR(std::remainder(got - expected, 2.0 * kPi), 0.0, 1e-5);
}

TEST(SignalGenerator, CustomStationsPlugIn) {
    // A station kind the generator does not know: FM carrying a two-tone modulating signal.
    class TwoTones : public ModulatingSignal {
    public:
        explicit TwoTones(double rate) : a_(rate, 400.0, 0.5), b_(rate, 900.0, 0.5) {}
        void Fill(double* out, size_t count) override {
            std::vector<double> tmp(count);
            a_.Fill(out, count);
            b_.Fill(tmp.data(), count);
            for (size_t i = 0; i < count; ++i) {
                out[i] += tmp[i];
            }
        }
        void Reset() override {
            a_.Reset();
            b_.Reset();
        }

    private:
        ToneSignal a_, b_;
    };
    SignalGenerator gen(kRate);
    gen.AddStation(
        std::make_unique<FmStation>(kRate, 300'000.0, 0.5, 2000.0, std::make_unique<TwoTones>(kRate)));
    EXPECT_THROW(gen.AddStation(std::make_unique<CarrierStation>(48'000.0, 0.0, 1.0)), std::invalid_argument);
    gen.AddAmModulated(-300'000.0, 0.5, 0.6, std::make_unique<TwoTones>(kRate));
    gen.AddFm(600'000.0, 0.5, 1000.0, std::make_unique<ToneSignal>(kRate, 1234.0, 0.5));
    const auto iq = gen.Generate(static_cast<size_t>(kRate / 2));
    const auto audio = ref::Discriminator(ref::Downconvert(iq, kRate, 300'000.0, 15'000.0, kDecimation, 801));
    const double perHz = 2.0 * kPi / kAudioRate;
    EXPECT_NEAR(ToneAmplitude(audio, kAudioRate, 400.0), 0.5 * 2000.0 * perHz, 0.01 * 1000.0 * perHz);
    EXPECT_NEAR(ToneAmplitude(audio, kAudioRate, 900.0), 0.5 * 2000.0 * perHz, 0.01 * 1000.0 * perHz);
    // AM with the same signal: envelope tones of 0.5 * 0.6 * 0.5 each.
    const auto envelope =
        ref::EnvelopeAc(ref::Downconvert(iq, kRate, -300'000.0, 15'000.0, kDecimation, 801));
    EXPECT_NEAR(ToneAmplitude(envelope, kAudioRate, 400.0), 0.15, 0.0015);
    EXPECT_NEAR(ToneAmplitude(envelope, kAudioRate, 900.0), 0.15, 0.0015);
    // FM with a tone of amplitude 0.5 and 1 kHz deviation: 500 Hz peak deviation.
    const auto fm = ref::Discriminator(ref::Downconvert(iq, kRate, 600'000.0, 15'000.0, kDecimation, 801));
    EXPECT_NEAR(FindToneFrequency(fm, kAudioRate, 100.0, 5000.0), 1234.0, 0.01);
    EXPECT_NEAR(ToneAmplitude(fm, kAudioRate, 1234.0), 500.0 * perHz, 0.01 * 500.0 * perHz);
}

}  // namespace
}  // namespace veltrix::testing
