#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "testing/RdsEncoder.h"

namespace rds_test {

// A stereo broadcast multiplex: mono and stereo-difference audio, the 19 kHz pilot, the RDS
// signal from the encoder (locked to the pilot, 4% injection) and a little white noise.
inline std::vector<float> BroadcastMultiplex(veltrix::testing::RdsEncoder& encoder, double fs, double seconds,
                                             double pilotPhase, unsigned seed) {
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    const size_t n = static_cast<size_t>(fs * seconds);
    encoder.ConfigureMpx(fs, pilotPhase, 0.04);
    std::vector<float> mpx = encoder.GenerateMpx(n);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 0.003f);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double pilot = kTwoPi * 19000.0 * t + pilotPhase;
        const double sum = 0.3 * std::sin(kTwoPi * 1000.0 * t) + 0.15 * std::sin(kTwoPi * 7300.0 * t);
        const double difference = 0.2 * std::sin(kTwoPi * 2500.0 * t) * std::sin(2.0 * pilot);
        mpx[i] += static_cast<float>(sum + difference + 0.09 * std::sin(pilot)) + noise(rng);
    }
    return mpx;
}

}  // namespace rds_test
