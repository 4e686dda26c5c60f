// AGC cost per sample on a 48 kHz tone, in blocks of the receiver's audio size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audioproc/CoreRadioAgc.h"
#include "audioproc/CoreRadioAudioLimiter.h"

namespace {

std::vector<float> Tone(size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(1e-3 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 48000.0));
    }
    return x;
}

void BM_AgcExecute(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const std::vector<float> input = Tone(n);
    std::vector<float> work(n);
    CoreRadioAgc agc;
    agc.Configure(48000.0);
    for (auto _ : state) {
        work = input;
        CoreRadioBuffer<float> b{work.data(), work.size()};
        agc.Execute(b);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_AgcExecute)->Arg(480)->Arg(2400);

void BM_LimiterExecute(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const std::vector<float> input = Tone(n);
    std::vector<float> work(n);
    CoreRadioAudioLimiter limiter;
    limiter.Configure(48000.0);
    for (auto _ : state) {
        work = input;
        CoreRadioBuffer<float> b{work.data(), work.size()};
        limiter.Execute(b);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_LimiterExecute)->Arg(2400);

}  // namespace
