// The engine's resident memory for one WFM receiver, as a host of the library sees it: the host
// loads libKestrune.so with dlopen, opens the FILE device on a generated 2 MS/s recording of one
// stereo station with RDS, adds one WFM receiver with the main display at a given transform size,
// and plays the recording in real time (its IQ handler paces the source). The counters give the
// process's resident memory (MB, anonymous pages) after each step, less what it held before the
// device was opened, and the heap in use after playing.
//
// Each case runs once; memory that the C library keeps after a close is handed back (malloc_trim)
// before the next, so the cases can share a process, but for exact figures run one case alone:
//     build/release/bench/bench_engine_memory --benchmark_filter=/32768/
// or under heaptrack for the allocations that hold it:
//     heaptrack build/release/bench/bench_engine_memory --benchmark_filter=/32768/
// (the cases are named OneWfmReceiver/<size>/iterations:1/real_time).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "libs/libcoreradio/flatapi/tests/hosts/FlatHost.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WfmStereoGenerator.h"

namespace engine_memory {

using namespace veltrix::testing;
using flat_host::Engine;
using flat_host::Kestrune;

constexpr uint32_t kRate = 2'000'000;
constexpr uint32_t kCentre = 98'000'000;
constexpr int64_t kStationOffset = 300'000;
constexpr int32_t kWfm = 5;
constexpr double kPlaySeconds = 4.0;

// Resident memory of this process, in MB: all of it and its anonymous part (heap, stacks, mapped
// buffers), which is what the engine allocates; the rest is mapped files (code).
struct Resident {
    double rss = 0.0;
    double anon = 0.0;
};

Resident ReadResident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        double kb = 0.0;
        if (key == "VmRSS:" && status >> kb) {
            r.rss = kb / 1024.0;
        } else if (key == "RssAnon:" && status >> kb) {
            r.anon = kb / 1024.0;
        }
    }
    return r;
}

double HeapInUseMb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// ---- the host's handlers -------------------------------------------------------------------------

struct Host {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point dueAt{};
    uint64_t samples = 0;
    uint64_t rows = 0;
    uint64_t audioFrames = 0;
};

Host& TheHost() {
    static Host host;
    return host;
}

// Holds the source back until the wall clock catches up with the input it has taken, as a sound
// card paces playback.
void OnIq(void*, uint32_t floats) {
    Host& h = TheHost();
    std::chrono::steady_clock::time_point due;
    {
        std::lock_guard lock(h.mutex);
        const auto now = std::chrono::steady_clock::now();
        const auto block = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(floats / 2) / kRate));
        if (h.samples == 0 || h.dueAt + block < now) {
            h.dueAt = now;
        }
        h.dueAt += block;
        h.samples += floats / 2;
        due = h.dueAt;
        h.changed.notify_all();
    }
    std::this_thread::sleep_until(due);
}

void OnRow(uint64_t, void*, uint32_t) {
    Host& h = TheHost();
    std::lock_guard lock(h.mutex);
    ++h.rows;
}

void OnAudio(uint64_t, void*, uint32_t count, uint32_t) {
    Host& h = TheHost();
    std::lock_guard lock(h.mutex);
    h.audioFrames += count / 2;
}

// One stereo station with RDS, a second of it played over and over.
void WriteRecording(const std::string& path) {
    SignalGenerator generator(kRate);
    WfmStereoStation& station =
        AddWfmStereo(generator, static_cast<double>(kStationOffset), 0.3, 1000.0, 3000.0);
    auto rds = std::make_shared<RdsEncoder>();
    rds->ConfigureMpx(kRate, 0.0, 0.04);
    station.Multiplex().SetExtraMpx([rds](float* mpx, size_t n) { rds->AddMpx(mpx, n); });
    generator.AddNoise(-75.0);
    flat_host::WriteIqRecording(path, generator, kRate, kCentre, 10);
}

void OneWfmReceiver(benchmark::State& state) {
    const auto fftSize = static_cast<uint32_t>(state.range(0));
    Engine& k = Kestrune();
    TempHome home;
    home.RouteAlsaToNull();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("engine-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string recording = (folder / "station.wav").string();
    WriteRecording(recording);
    {
        Host& h = TheHost();
        std::lock_guard lock(h.mutex);
        h.samples = h.rows = h.audioFrames = 0;
    }

    for (auto _ : state) {
        malloc_trim(0);
        const Resident before = ReadResident();
        const double heapBefore = HeapInUseMb();

        void* iq = k.new_ICoreRadioDeviceIqCallback();
        void* rows = k.new_ICoreRadioReceiverMainDisplayFftCallback();
        void* audio = k.new_ICoreRadioReceiverAudioCallback();
        k.ICoreRadioDeviceIqCallback_director_connect(iq, OnIq);
        k.ICoreRadioReceiverMainDisplayFftCallback_director_connect(rows, OnRow);
        k.ICoreRadioReceiverAudioCallback_director_connect(audio, OnAudio);
        void* root = k.new_CoreRadio();
        uint64_t handle = 0;
        if (k.CoreRadio_OpenDevice(root, "FILE", 1, recording.c_str(), 0, &handle) != 0) {
            state.SkipWithError("the FILE device did not open");
            break;
        }
        void* device = k.CoreRadio_GetDevice(root, handle);
        k.ICoreRadioDevice_SetDeviceRepeatEnable(device, 1);
        k.ICoreRadioDevice_SetMainDisplayFftSize(device, fftSize);
        k.ICoreRadioDevice_SetMainDisplayFftPerSecond(device, 25);
        k.ICoreRadioDevice_SetIqCallback(device, iq);
        k.ICoreRadioDevice_SetIqCallbackEnabled(device, 1);
        const Resident opened = ReadResident();

        uint64_t id = 0;
        k.ICoreRadioDevice_AddReceiver(device, &id);
        void* receiver = k.ICoreRadioDevice_GetReceiver(device, id);
        k.ICoreRadioReceiver_SetMainDisplayFftCallback(receiver, rows);
        k.ICoreRadioReceiver_SetAudioCallback(receiver, audio);
        k.ICoreRadioDevice_SetReceiverDemodulator(device, id, kWfm);
        k.ICoreRadioDevice_SetReceiverBandwidth(device, id, 200'000);
        k.ICoreRadioDevice_SetReceiverAudioWfmStereoEnable(device, id, 1);
        k.ICoreRadioDevice_SetReceiverRdsDecoderEnable(device, id, 1);
        const Resident added = ReadResident();

        k.ICoreRadioDevice_Start(device);
        k.ICoreRadioDevice_StartReceiver(device, id);
        k.ICoreRadioDevice_SetReceiverTuneOffset(device, id, static_cast<int64_t>(kCentre) + kStationOffset);
        Resident started;
        {
            Host& h = TheHost();
            std::unique_lock lock(h.mutex);
            h.changed.wait_for(lock, std::chrono::seconds(60), [&] { return h.samples >= kRate / 2; });
            lock.unlock();
            started = ReadResident();
            lock.lock();
            const auto played = static_cast<uint64_t>(kPlaySeconds * kRate);
            h.changed.wait_for(lock, std::chrono::seconds(120), [&] { return h.samples >= played; });
        }
        const Resident playing = ReadResident();
        const double heapPlaying = HeapInUseMb();
        {
            Host& h = TheHost();
            std::lock_guard lock(h.mutex);
            state.counters["rows"] = static_cast<double>(h.rows);
            state.counters["audio_s"] = static_cast<double>(h.audioFrames) / 48000.0;
        }

        k.ICoreRadioReceiver_SetAudioCallback(receiver, nullptr);
        k.ICoreRadioReceiver_SetMainDisplayFftCallback(receiver, nullptr);
        k.ICoreRadioDevice_Stop(device);
        k.ICoreRadioDevice_RemoveReceiver(device, id);
        k.CoreRadio_CloseDevice(root, handle);
        k.delete_CoreRadio(root);
        k.delete_ICoreRadioDeviceIqCallback(iq);
        k.delete_ICoreRadioReceiverMainDisplayFftCallback(rows);
        k.delete_ICoreRadioReceiverAudioCallback(audio);

        state.counters["base_rss_MB"] = before.rss;
        state.counters["open_anon_MB"] = opened.anon - before.anon;
        state.counters["receiver_anon_MB"] = added.anon - before.anon;
        state.counters["started_anon_MB"] = started.anon - before.anon;
        state.counters["playing_anon_MB"] = playing.anon - before.anon;
        state.counters["playing_rss_MB"] = playing.rss - before.rss;
        state.counters["playing_heap_MB"] = heapPlaying - heapBefore;
    }
    std::filesystem::remove_all(folder);
}

void LoadEngine() {
    static const bool loaded = [] {
        Kestrune().Load(KESTRUNE_LIBRARY_PATH);
        return true;
    }();
    (void)loaded;
}

// The desktop's default transform size, the smallest and the largest.
BENCHMARK(OneWfmReceiver)
    ->Setup([](const benchmark::State&) { LoadEngine(); })
    ->Arg(2048)
    ->Arg(32768)
    ->Arg(131072)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace engine_memory
