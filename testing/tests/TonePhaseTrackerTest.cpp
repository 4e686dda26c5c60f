// The tone tracker on streams built here by hand: a gap, a repeat or a silence in a steady tone
// shows; a steady tone fed in odd-sized calls does not.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testing/TonePhaseTracker.h"

namespace veltrix::testing {
namespace {

struct Case {
    std::string name;
    long skipAt;  // sample where `skip` samples are left out (negative: repeated), on a piece's start
    long skip;
    long silenceAt;  // sample where `silence` samples are zeroed
    long silence;
    double jumpLow;  // the largest jump lies in [jumpLow, jumpHigh]
    double jumpHigh;
    double spreadAbove;  // the level spread is at least this (0: below 0.5 dB)
};

TEST(TonePhaseTracker, FindsGapsRepeatsAndSilencesInASteadyTone) {
    constexpr double kAudioSampleRate = 48000.0;
    constexpr double kTone = 725.0;  // a 20 ms gap turns it by half a cycle
    const Case cases[] = {
        {"steady", 0, 0, 0, 0, 0.0, 1e-6, 0.0},
        {"20 ms left out", 59520, 960, 0, 0, M_PI - 0.01, M_PI, 0.0},
        {"10 ms repeated", 59520, -480, 0, 0, M_PI / 2 - 0.01, M_PI / 2 + 0.01, 0.0},
        {"one sample left out", 59520, 1, 0, 0, 2 * M_PI * kTone / kAudioSampleRate - 0.01,
         2 * M_PI * kTone / kAudioSampleRate + 0.01, 0.0},
        {"20 ms of silence across two pieces", 0, 0, 60000, 960, 0.0, M_PI, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x;
        long source = 0;
        while (x.size() < size_t(3 * kAudioSampleRate)) {
            if (c.skip != 0 && long(x.size()) == c.skipAt) {
                source += c.skip;
            }
            const double t = double(source++) / kAudioSampleRate;
            x.push_back(float(0.3 * std::cos(2 * M_PI * kTone * t + 0.4)));
        }
        for (long n = c.silenceAt; n < c.silenceAt + c.silence; ++n) {
            x[size_t(n)] = 0.0f;
        }
        TonePhaseTracker tracker(kAudioSampleRate, kTone, 0.02, 0.5);
        // Calls of odd sizes: pieces run across them.
        for (size_t at = 0; at < x.size(); at += 777) {
            tracker.Add(std::span<const float>(x).subspan(at, std::min<size_t>(777, x.size() - at)));
        }
        EXPECT_EQ(tracker.Pieces(), size_t(2.5 / 0.02));
        EXPECT_GE(tracker.LargestJump(), c.jumpLow);
        EXPECT_LE(tracker.LargestJump(), c.jumpHigh);
        if (c.spreadAbove > 0.0) {
            EXPECT_GT(tracker.LevelSpreadDb(), c.spreadAbove);
        } else {
            EXPECT_LT(tracker.LevelSpreadDb(), 0.5);
        }
    }
}

TEST(TonePhaseTracker, FollowsACarrierOfComplexSamplesFarFromTheCentre) {
    constexpr double kIqSampleRate = 512000.0;
    constexpr double kCarrier = -120'025.0;
    std::vector<complex_t> iq(static_cast<size_t>(kIqSampleRate));
    for (size_t n = 0; n < iq.size(); ++n) {
        const double phase = 2 * M_PI * kCarrier * double(n) / kIqSampleRate + 1.0;
        iq[n] = complex_t{float(0.1 * std::cos(phase)), float(0.1 * std::sin(phase))};
    }
    EXPECT_LT(LargestPhaseJump(iq, kIqSampleRate, kCarrier), 1e-3);
    // One 20 ms block of the server's lost: half a cycle of this carrier.
    std::vector<complex_t> gap(iq.begin(), iq.begin() + 102'400);
    gap.insert(gap.end(), iq.begin() + 102'400 + 10'240, iq.end());
    EXPECT_NEAR(LargestPhaseJump(gap, kIqSampleRate, kCarrier), M_PI, 0.02);
}

}  // namespace
}  // namespace veltrix::testing
