#pragma once

// Shared pieces of the server tests: a clock that moves only when the test moves it, and an IQ
// recording of the three test stations played through the engine's file source.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "server/DeviceControllerClock.h"
#include "testing/DeviceTestSupport.h"
#include "testing/TempHome.h"
#include "testing/WaitUntil.h"
#include "testing/WavFiles.h"

namespace veltrix::servertest {

using namespace std::chrono_literals;
// Under the thread sanitizer the signal path runs many times slower; the waits are for conditions.
constexpr auto kTimeout = std::chrono::seconds(30) * veltrix::testing::kTimeoutScale;

// Time stands still until the test advances it. Tells which deadline the paced source waits for.
class ManualClock : public DeviceControllerClock {
public:
    Duration Now() override {
        std::lock_guard<std::mutex> lock(_mutex);
        return _now;
    }

    void WaitUntil(Duration deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   const std::function<bool()>& interrupted) override {
        {
            std::lock_guard<std::mutex> guard(_mutex);
            _pending = deadline;
            _waiterMutex = lock.mutex();
            _waiterCondition = &condition;
        }
        condition.wait(lock, [&] { return interrupted() || Now() >= deadline; });
        std::lock_guard<std::mutex> guard(_mutex);
        _pending = Duration(-1);
    }

    void AdvanceTo(Duration time) {
        std::mutex* waiterMutex = nullptr;
        std::condition_variable* waiterCondition = nullptr;
        {
            std::lock_guard<std::mutex> guard(_mutex);
            _now = time;
            waiterMutex = _waiterMutex;
            waiterCondition = _waiterCondition;
        }
        if (waiterMutex != nullptr) {
            std::lock_guard<std::mutex> guard(*waiterMutex);
            waiterCondition->notify_all();
        }
    }

    // The deadline a paced block waits for, or -1 when nothing waits.
    Duration Pending() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _pending;
    }

private:
    std::mutex _mutex;
    Duration _now{0};
    Duration _pending{-1};
    std::mutex* _waiterMutex = nullptr;
    std::condition_variable* _waiterCondition = nullptr;
};

// The steady clock, slowed where the sanitizer slows the signal path: a recording paced in real
// time would overrun the receivers' and sessions' queues there, and the blocks those drop break
// the tone measurements. Tests that measure stream time, not wall time, pace by this.
class SignalPaceClock : public DeviceControllerClock {
public:
    Duration Now() override { return _steady.Now() / veltrix::testing::kTimeoutScale; }
    void WaitUntil(Duration deadline, std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
                   const std::function<bool()>& interrupted) override {
        _steady.WaitUntil(deadline * veltrix::testing::kTimeoutScale, lock, condition, interrupted);
    }

private:
    DeviceControllerSteadyClock _steady;
};

// A recording of the three AM test stations at the given rate and length, opened in a file source.
struct StationRecording {
    StationRecording(double sampleRate, double seconds, uint32_t centreHz = 100'000'000) {
        path = (dir.Path() / "stations.wav").string();
        veltrix::testing::IqWavOptions options;
        options.sampleRate = static_cast<uint32_t>(sampleRate);
        options.format = veltrix::testing::WavSampleFormat::F32;
        options.centreFrequencyHz = centreHz;
        auto generator = veltrix::devicetest::ThreeAmStations(sampleRate);
        veltrix::testing::WriteIqWav(path, options, generator.GenerateComplexT(size_t(sampleRate * seconds)));
        opened = source.Open(path, 0) == 0;
    }

    veltrix::testing::TempDir dir;
    std::string path;
    CoreRadioWavRecordingFileSource source;
    bool opened = false;
};

}  // namespace veltrix::servertest
