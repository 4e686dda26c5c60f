#pragma once

// Shared pieces of the server tests: a clock that moves only when the test moves it, an IQ
// recording of the three test stations played through the engine's file source, and samples
// gathered from a client's callbacks.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// A temporary HOME (for the installation's signing key) that is also the working folder for its
// lifetime, holding a users.cfg with the accounts, readable by its owner alone: the server reads
// its accounts from the working folder once per process.
class UsersFolder {
public:
    explicit UsersFolder(const std::string& accounts) : _previous(std::filesystem::current_path()) {
        std::filesystem::current_path(_home.Path());
        std::ofstream(_home.Path() / "users.cfg") << accounts;
        std::filesystem::permissions(_home.Path() / "users.cfg", std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::owner_write);
    }
    ~UsersFolder() { std::filesystem::current_path(_previous); }
    UsersFolder(const UsersFolder&) = delete;
    UsersFolder& operator=(const UsersFolder&) = delete;

private:
    veltrix::testing::TempHome _home;
    std::filesystem::path _previous;
};

// Samples of one kind gathered from a client's callbacks, on its service thread.
template <typename T>
class Gathered {
public:
    void Append(const T* data, size_t count) {
        std::lock_guard<std::mutex> lock(_mutex);
        _items.insert(_items.end(), data, data + count);
    }
    size_t Size() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _items.size();
    }
    std::vector<T> Take() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_items, {});
    }

private:
    std::mutex _mutex;
    std::vector<T> _items;
};

}  // namespace veltrix::servertest
