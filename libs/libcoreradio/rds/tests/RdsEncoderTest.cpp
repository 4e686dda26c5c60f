// Checks the test encoder's multiplex output on its own: a coherent reference receiver recovers the
// exact bit stream, the subcarrier sits in phase with the pilot's third harmonic, and the spectrum
// is a suppressed-carrier band around 57 kHz.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "testing/RdsEncoder.h"

// Named, so that in the unity build this file's helpers stay apart from those of the
// test program's other sources.
namespace rds_encoder_test {

namespace {

using veltrix::testing::RdsEncoder;

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Matched-filter statistic of every bit, taken coherently against sin(3·pilot phase + extra).
std::vector<double> CoherentSymbols(const std::vector<float>& mpx, double fs, double pilotPhase, double extra,
                                    size_t bits) {
    std::vector<double> product(mpx.size());
    for (size_t n = 0; n < mpx.size(); ++n) {
        const double cycles = std::fmod(57000.0 * static_cast<double>(n) / fs, 1.0);
        product[n] = 2.0 * mpx[n] * std::sin(kTwoPi * cycles + 3.0 * pilotPhase + extra);
    }
    std::vector<double> z(bits, 0.0);
    const double samplesPerBit = fs / RdsEncoder::kBitRate;
    for (size_t k = 0; k < bits; ++k) {
        const double centre = (static_cast<double>(k) + 0.25) * samplesPerBit;
        const long first = std::max(0L, static_cast<long>(centre - 2 * samplesPerBit));
        const long last =
            std::min(static_cast<long>(mpx.size()) - 1, static_cast<long>(centre + 2 * samplesPerBit));
        for (long n = first; n <= last; ++n) {
            const double tau = static_cast<double>(n) / samplesPerBit - static_cast<double>(k);
            z[k] += product[static_cast<size_t>(n)] * RdsEncoder::SymbolShape(tau);
        }
    }
    return z;
}

// Power of x at frequency f (Hann-windowed single-bin DFT), relative units.
double PowerAt(const std::vector<float>& x, double fs, double f) {
    double re = 0.0, im = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n));
        const double phase = kTwoPi * f * static_cast<double>(i) / fs;
        re += w * x[i] * std::cos(phase);
        im -= w * x[i] * std::sin(phase);
    }
    return (re * re + im * im) / static_cast<double>(n * n);
}

TEST(RdsEncoderMpx, CoherentReceiverRecoversTheExactBitStream) {
    struct Case {
        double fs;
        double pilotPhase;
        std::vector<uint64_t> flips;
    };
    const Case cases[] = {
        {228000.0, 0.0, {}},
        {250000.0, 0.7, {100, 101, 102, 350}},
        {192000.0, -1.3, {5}},
        {304000.0, 2.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fs " << c.fs);
        RdsEncoder encoder;
        RdsEncoder reference;
        for (uint64_t f : c.flips) {
            encoder.FlipBit(f);
            reference.FlipBit(f);
        }
        encoder.ConfigureMpx(c.fs, c.pilotPhase, 0.04);
        const auto mpx = encoder.GenerateMpx(static_cast<size_t>(c.fs * 0.4));
        const size_t bits = static_cast<size_t>(0.4 * RdsEncoder::kBitRate) - 4;

        const auto z = CoherentSymbols(mpx, c.fs, c.pilotPhase, 0.0, bits);
        const auto expected = reference.NextBits(bits);
        bool previous = false;
        size_t errors = 0;
        double inPhase = 0.0;
        for (size_t k = 0; k < bits; ++k) {
            const bool sign = z[k] > 0.0;
            errors += ((sign != previous) ? 1u : 0u) != expected[k];
            previous = sign;
            inPhase += std::fabs(z[k]);
        }
        EXPECT_EQ(errors, 0u);

        // In quadrature to the pilot's third harmonic there is next to nothing.
        const auto q = CoherentSymbols(mpx, c.fs, c.pilotPhase, std::numbers::pi / 2, bits);
        double quadrature = 0.0;
        for (double v : q) {
            quadrature += std::fabs(v);
        }
        EXPECT_LT(quadrature, 0.02 * inPhase);

        float peak = 0.0f;
        for (float v : mpx) {
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.8f * 0.04f);
        EXPECT_LT(peak, 1.6f * 0.04f);
    }
}

TEST(RdsEncoderMpx, SuppressedCarrierBandAround57kHz) {
    const double fs = 228000.0;
    RdsEncoder encoder;
    encoder.ConfigureMpx(fs);
    const auto mpx = encoder.GenerateMpx(static_cast<size_t>(fs));

    const double sideband = std::max(PowerAt(mpx, fs, 57000.0 - 1187.5), PowerAt(mpx, fs, 57000.0 + 1187.5));
    EXPECT_LT(PowerAt(mpx, fs, 57000.0), sideband * 0.05);  // no carrier
    for (double f : {1000.0, 19000.0, 38000.0, 53000.0, 61000.0, 76000.0}) {
        EXPECT_LT(PowerAt(mpx, fs, f), sideband * 1e-4) << f << " Hz";
    }
}

TEST(RdsEncoderMpx, AddsIntoTheBufferAndContinuesAcrossCalls) {
    RdsEncoder whole;
    whole.ConfigureMpx(250000.0, 0.3);
    const auto reference = whole.GenerateMpx(5000);

    RdsEncoder pieces;
    pieces.ConfigureMpx(250000.0, 0.3);
    std::vector<float> out(5000, 0.25f);
    pieces.AddMpx(out.data(), 1234);
    pieces.AddMpx(out.data() + 1234, 5000 - 1234);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], 0.25f + reference[i], 1e-6f) << i;
    }
    EXPECT_EQ(pieces.MpxSample(), 5000u);
}

}  // namespace

}  // namespace rds_encoder_test
