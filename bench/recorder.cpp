// The recorder's costs: Write (conversion and file write) in values per second into a file and
// into a sink that keeps nothing, for audio- and IQ-sized blocks; and how long the producer's
// Write takes (p99) while it hands in 20 M values/s, which is all the real-time thread pays.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Veltrix.Recording/Recording.h"
#include "Veltrix.Recording/RiffWave.h"

namespace {

class NullSink : public IByteSink {
public:
    bool WriteAt(uint64_t, std::span<const std::byte> bytes, size_t& written) override {
        benchmark::DoNotOptimize(bytes.data());
        written = bytes.size();
        return true;
    }
    bool Resize(uint64_t) override { return true; }
    bool Close() override { return true; }
    std::string Error() const override { return {}; }
};

std::vector<float> Block(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<float>(0.7 * std::sin(0.001 * static_cast<double>(i)));
    }
    return v;
}

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".wav"))
        .string();
}

void BM_RiffWaveWriteFile(benchmark::State& state) {
    const auto block = Block(static_cast<size_t>(state.range(0)));
    const std::string path = TempPath("bench_recorder_file_");
    std::filesystem::remove(path);
    auto writer = std::make_unique<RiffWave>(path, 2, 2000000);
    writer->Open();
    uint64_t written = 0;
    for (auto _ : state) {
        writer->Write(block);
        // A file of a few GB is enough; start again rather than fill the disk.
        if ((written += block.size()) > (uint64_t{1} << 30)) {
            state.PauseTiming();
            writer.reset();
            std::filesystem::remove(path);
            writer = std::make_unique<RiffWave>(path, 2, 2000000);
            writer->Open();
            written = 0;
            state.ResumeTiming();
        }
    }
    writer.reset();
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RiffWaveWriteNull(benchmark::State& state) {
    const auto block = Block(static_cast<size_t>(state.range(0)));
    RiffWave writer(std::make_unique<NullSink>(), "null", 2, 2000000);
    writer.Open();
    for (auto _ : state) {
        writer.Write(block);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 20 M values/s in blocks of 64 Ki values (about 3.3 ms each), paced by the clock, into a file.
void BM_RecorderProducerWriteAt20M(benchmark::State& state) {
    const size_t values = 65536;
    const auto block = Block(values);
    const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * values / 20e6));
    const std::string path = TempPath("bench_recorder_producer_");
    std::vector<double> micros;
    uint64_t overflows = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        Recording recorder;
        recorder.Start(path, 2, 10000000, false);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 600; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            recorder.Write(block);
            micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            next += period;
            std::this_thread::sleep_until(next);
        }
        recorder.Stop();
        overflows += recorder.Overflows();
    }
    std::filesystem::remove(path);
    std::sort(micros.begin(), micros.end());
    state.counters["write_p50_us"] = micros[micros.size() / 2];
    state.counters["write_p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["overflows"] = static_cast<double>(overflows);
}

}  // namespace

BENCHMARK(BM_RiffWaveWriteFile)->Arg(16384)->Arg(65536)->Arg(262144);
BENCHMARK(BM_RiffWaveWriteNull)->Arg(16384)->Arg(65536)->Arg(262144);
BENCHMARK(BM_RecorderProducerWriteAt20M)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
