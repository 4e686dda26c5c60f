// Channel extraction and display cost at 2 and 10 MS/s:
//  - BM_FftWorker: the device's shared forward transforms, per second of stream;
//  - BM_DownconvertPerReceiver: one receiver's down-converter (filter, fold, inverse transform,
//    residual oscillator) on the device's spectrum blocks, per second of stream;
//  - BM_DisplayFft: the device's display FFT (input copying, 25 rows/s of 16384 points, two
//    display clients, noise floor) running in real time: process CPU time per second of stream.
// The counter "percent_of_realtime" is the share of one core that the stage needs at that rate.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "channelizer/CoreRadioFftDownconvertSoft.h"
#include "channelizer/CoreRadioFftWorker.h"
#include "channelizer/CoreRadioFftWorkerSoftImpl.h"
#include "display/CoreRadioDeviceFft.h"
#include "fft/CoreRadioFft.h"
#include "testing/SignalGenerator.h"

namespace {

using Block = CoreRadioSharedBuffer<complex_t>;

std::vector<complex_t> Stream(double fs, size_t n) {
    veltrix::testing::SignalGenerator gen(fs);
    gen.AddCarrier(123'456.0, 0.2);
    gen.AddCarrier(-345'678.0, 0.05);
    gen.AddNoise(-50.0);
    return gen.GenerateComplexT(n);
}

// Counts channel samples and wakes a waiter once a target is reached.
class CountingListener final : public ICoreRadioFftDownconvertListener {
public:
    void OnDownconvertedIqReady(uint64_t, CoreRadioBuffer<complex_t>& samples) override {
        std::lock_guard<std::mutex> lock(_mutex);
        _count += samples.length;
        _condition.notify_all();
    }
    void OnDownconvertedIqReady(uint64_t, CoreRadioSharedBuffer<complex_t>&) override {}
    void WaitFor(uint64_t count) {
        std::unique_lock<std::mutex> lock(_mutex);
        _condition.wait(lock, [&] { return _count >= count; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    uint64_t _count = 0;
};

uint32_t ConverterExponentFor24kHz(double fs) {
    uint32_t e = 1;
    for (uint32_t k = 49; k >= 2; --k) {
        if (fs / static_cast<double>(1ull << std::min(k, 62u)) >= 24'000.0) {
            e = k;
            break;
        }
    }
    return e > 1 ? e - 1 : e;
}

// Wall time spent per second of stream, in percent.
void SetRealtimeCounter(benchmark::State& state, double elapsedSeconds, double streamSeconds) {
    state.counters["percent_of_realtime"] =
        streamSeconds > 0.0 ? 100.0 * elapsedSeconds / streamSeconds : 0.0;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FftWorker(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    CoreRadioFftWorker worker;
    const uint32_t block = (static_cast<uint32_t>(fs * 0.05) + 8u) & ~7u;
    worker.Configure(fs, 10, block);
    std::mutex mutex;
    std::condition_variable condition;
    uint64_t spectra = 0;
    worker.SetFftReadyCallback([&](Block*) {
        std::lock_guard<std::mutex> lock(mutex);
        ++spectra;
        condition.notify_all();
    });
    worker.Start();
    const uint32_t step = worker.GetFftSize() - (worker.GetFilterLength() - 1);
    std::vector<complex_t> x = Stream(fs, block * 4);
    uint64_t fed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        worker.OnIqReady(x.data(), static_cast<uint32_t>(x.size()), true);
        fed += x.size();
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return spectra >= fed / step; });
    }
    SetRealtimeCounter(state, Since(start), fed / fs);
    worker.Stop();
}
BENCHMARK(BM_FftWorker)->Arg(2'000'000)->Arg(10'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DownconvertPerReceiver(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    const uint32_t n = CoreRadioFftWorkerSoftImpl::CalculateFftSize(fs, 2049);
    const uint32_t step = n - 2048;

    // Spectrum blocks of a real stream, made once and handed in again and again.
    constexpr int kDistinct = 8;
    std::vector<complex_t> x = Stream(fs, static_cast<size_t>(step) * kDistinct + 2048);
    CoreRadioFft fft;
    fft.CreatePlan(n, nullptr, nullptr, ICoreRadioFft::FftDirectionForward);
    std::vector<std::unique_ptr<Block>> blocks;
    for (int i = 0; i < kDistinct; ++i) {
        blocks.push_back(std::make_unique<Block>(n, nullptr));
        std::vector<complex_t> frame(x.begin() + i * step, x.begin() + i * step + n);
        fft.Execute(reinterpret_cast<float*>(frame.data()), reinterpret_cast<float*>(blocks.back()->data));
    }

    CountingListener listener;
    CoreRadioFftDownconvertSoft dc(listener, 1);
    dc.Configure(fs, n, 2049, 50);
    dc.SetDecimation(ConverterExponentFor24kHz(fs));
    dc.SetFrequencyOffset(123'000);
    dc.Start();
    const uint64_t valid = dc.GetValidCount();
    const uint64_t outputBlock = dc.GetOutputBlockLength();
    constexpr int kBlocksPerIteration = 64;
    uint64_t handed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kBlocksPerIteration; ++i) {
            dc.OnFftReady(blocks[i % kDistinct].get());
        }
        handed += kBlocksPerIteration;
        listener.WaitFor(handed * valid / outputBlock * outputBlock);
    }
    SetRealtimeCounter(state, Since(start), handed * step / fs);
    dc.Stop();
    state.counters["output_rate"] = dc.GetOutputSampleRate();
}
BENCHMARK(BM_DownconvertPerReceiver)
    ->Arg(2'000'000)
    ->Arg(10'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Real time: the stream is handed in at its own pace, so the worker's pacing and draining run as
// on a device. Reports the process CPU time per second of stream.
void BM_DisplayFft(benchmark::State& state) {
    const double fs = static_cast<double>(state.range(0));
    const auto blockLength = static_cast<uint32_t>(fs * 0.05);
    std::vector<complex_t> block = Stream(fs, blockLength);
    CoreRadioDeviceFft display(true);
    display.SetInputSampleRate(fs, 50);
    display.SetFftSize(16384);
    display.SetMeasureNoiseFloorEnable(true);
    display.SetClientCallback(
        [](unsigned long, unsigned char* row, unsigned int) { benchmark::DoNotOptimize(row); });
    for (unsigned long id : {1ul, 2ul}) {
        display.AddClient(id);
        display.SetClientOutputWidth(id, 1920);
    }
    display.SetClientScale(2, 4.0f);
    display.Start();
    double cpuSeconds = 0.0;
    double streamSeconds = 0.0;
    for (auto _ : state) {
        const std::clock_t cpuStart = std::clock();
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {  // one second of stream
            display.OnIqReady(block.data(), blockLength);
            next += std::chrono::milliseconds(50);
            std::this_thread::sleep_until(next);
        }
        cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        streamSeconds += 1.0;
    }
    display.Stop();
    state.counters["percent_of_realtime"] = 100.0 * cpuSeconds / streamSeconds;
}
BENCHMARK(BM_DisplayFft)
    ->Arg(2'000'000)
    ->Arg(10'000'000)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
