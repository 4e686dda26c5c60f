// A single-tuner TolvanE with diversity on, through the device service on a simulated bus whose
// front end gives tuner B tuner A's signal 60 degrees behind at the same level: the combined
// stream the source publishes sums the station at phase 60, cancels it at 240 and halves it at
// amplitude 0, on the centre frequency and off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "testing/SignalMeasure.h"
#include "testing/SimTolvanBus.h"
#include "testing/WaitUntil.h"
#include "tolvan/CoreRadioTolvanSourceBase.h"
#include "tolvan/quensa_api/src/quensa_api_log_sink.h"

namespace tolvan_diversity_sound_test {

using namespace std::chrono_literals;
using veltrix::testing::SimTolvanBus;
using veltrix::testing::SimTolvanFrontEnd;
using veltrix::testing::WaitUntil;

constexpr uint32_t kESingle = 4;
constexpr double kStationHz = 100'300'000.0;
constexpr double kToneHz = 1000.0;
// The combined stream: the dual-tuner rate decimated by three.
constexpr double kRate = 2'000'000.0;
constexpr size_t kSamples = 65536;

class Capture : public ICoreRadioSourceIqListener {
public:
    void OnIqReady(complex_t* samples, uint32_t count) override {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_blocks;
        for (uint32_t k = 0; k < count && _captured.size() < _wanted; ++k) {
            _captured.emplace_back(samples[k].re, samples[k].im);
        }
    }
    // n samples, from a few blocks on: the weight set before the call is in use by then.
    std::vector<std::complex<float>> Next(size_t n) {
        size_t target = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            target = _blocks + 4;
        }
        EXPECT_TRUE(WaitUntil([&] { return Blocks() >= target; }, 30s));
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _captured.clear();
            _wanted = n;
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                std::lock_guard<std::mutex> lock(_mutex);
                return _captured.size() >= n;
            },
            30s));
        std::lock_guard<std::mutex> lock(_mutex);
        _wanted = 0;
        return _captured;
    }

private:
    size_t Blocks() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _blocks;
    }
    std::mutex _mutex;
    size_t _blocks = 0;
    size_t _wanted = 0;
    std::vector<std::complex<float>> _captured;
};

// The station is an AM carrier with a 1 kHz tone: its upper side tone, 1 kHz above the carrier,
// is what the listener hears, and it lies clear of the combiner's rounding offset at 0 Hz.
TEST(TolvanDiversitySound, TheWeightSumsCancelsAndHalvesTunerBsCopyOfTheStation) {
    quensa_SetLogSink(std::make_shared<quensa_MemoryLogSink>());
    SimTolvanBus bus;
    auto device = bus.Add(SimTolvanBus::kE, "E0100");
    // With the device's fixed 59 dB of gain reduction the carrier reaches the converter at
    // -49 dBFS: well above its step, well below full scale.
    device->addCarrier({kStationHz, 10.0, kToneHz, 0.5});
    device->setNoise(-80.0);
    device->setSecondTunerPath(60.0, 0.0);
    Capture capture;
    std::unique_ptr<CoreRadioTolvanSourceBase> source(
        CoreRadioTolvanSourceBase::Activate("Tolvan", kESingle));
    source->iqListeners.Register(&capture);
    ASSERT_EQ(source->Open("E0100", kESingle), 0u);
    ASSERT_TRUE(source->SetAgcEnable(false));
    ASSERT_TRUE(source->SetCenterFrequency(static_cast<uint64_t>(kStationHz)));
    ASSERT_TRUE(source->Start());
    ASSERT_TRUE(source->SetDiversityEnable(true));

    // On the centre, then retuned with diversity on: both tuners follow.
    for (double offset : {0.0, 200e3}) {
        SCOPED_TRACE("station " + std::to_string(offset) + " Hz above the centre");
        ASSERT_TRUE(source->SetCenterFrequency(static_cast<uint64_t>(kStationHz - offset)));
        // Tuner A alone until the stream carries the station where the new centre puts it.
        source->SetDiversityAmplitude(0.0f);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto x = capture.Next(8192);
                return std::abs(veltrix::testing::FindToneFrequency(x, kRate) - offset) < 500.0;
            },
            30s));
        EXPECT_EQ(device->tuner(0).synthHz, device->tuner(1).synthHz);
        EXPECT_EQ(SimTolvanFrontEnd::gainReductionDb(device->tuner(0)),
                  SimTolvanFrontEnd::gainReductionDb(device->tuner(1)));

        // The median of the tone's level over eight stretches of the capture: a machine too busy to
        // drain the USB ring loses a run of samples, as the real device would, and a capture with
        // such a gap has a jump in the tone's phase that takes decibels off a level measured across
        // it; the stretches clear of the gap still give the level the weight makes.
        const auto level = [&](float amplitude, float phase) {
            source->SetDiversityAmplitude(amplitude);
            source->SetDiversityPhase(phase);
            const auto x = capture.Next(kSamples);
            constexpr size_t kStretches = 8;
            const std::span<const std::complex<float>> all(x);
            std::vector<double> levels;
            for (size_t k = 0; k < kStretches; ++k) {
                levels.push_back(veltrix::testing::ToneLevelDb(
                    all.subspan(k * kSamples / kStretches, kSamples / kStretches), kRate, offset + kToneHz));
            }
            std::sort(levels.begin(), levels.end());
            return (levels[kStretches / 2 - 1] + levels[kStretches / 2]) / 2.0;
        };
        const double inPhase = level(1.0f, 60.0f);
        const double opposite = level(1.0f, 240.0f);
        const double alone = level(0.0f, 240.0f);
        const std::string name = "offset_" + std::to_string(static_cast<int>(offset));
        RecordProperty(name + "_240_against_60_db", std::to_string(opposite - inPhase));
        RecordProperty(name + "_alone_against_60_db", std::to_string(alone - inPhase));
        EXPECT_GT(inPhase, -80.0) << "the station is not in the combined stream";
        EXPECT_LE(opposite - inPhase, -20.0) << "at 60: " << inPhase << " dB, at 240: " << opposite << " dB";
        EXPECT_NEAR(alone - inPhase, -6.0, 1.5) << "at 60: " << inPhase << " dB, tuner A alone: " << alone;
    }
    EXPECT_TRUE(source->Close());
    quensa_SetLogSink(nullptr);
}

}  // namespace tolvan_diversity_sound_test
