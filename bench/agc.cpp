// AGC cost per sample on a 48 kHz tone, in blocks of the receiver's audio size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "audioproc/CoreRadioAgc.h"
#include "audioproc/CoreRadioAudioLimiter.h"

namespace {

// At 48 kHz a 1 kHz sine takes 48 samples a period, so 480 samples hold 10 whole periods and 2400
// hold 50: a block handed in again and again joins itself without a jump in phase.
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
        // The buffer below wraps work itself, so the input is put back before each pass; otherwise
        // a pass would start from what the last one left there. The sizes match, so nothing is
        // reallocated, but the copy is inside the timed loop and counts in the result.
        work = input;
        CoreRadioBuffer<float> b{work.data(), work.size()};
        agc.Execute(b);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
    // Rate and invert together give elapsed time divided by samples, in seconds: 1000 passes of
    // 480 samples in 0.96 ms make 2e-9, printed as 2n.
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_AgcExecute)->Arg(480)->Arg(2400);

// The RDS chain's level AGC: 250 kHz, the 57 kHz subcarrier with a little noise, 50 ms blocks.
void BM_AgcRdsSubcarrier(benchmark::State& state) {
    constexpr double kRate = 250000.0;
    // 50 ms at 250 kHz is 12500 samples, taken up to the next multiple of 8. The block holds
    // 2850.912 cycles of 57 kHz, so the phase jumps where it repeats.
    const size_t n = 12504;
    std::vector<float> input(n);
    // The fixed seed gives the same noise in every run, which keeps runs comparable.
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 2e-4f);
    for (size_t i = 0; i < n; ++i) {
        input[i] = static_cast<float>(5e-3 * std::sin(2.0 * std::numbers::pi * 57000.0 * i / kRate + 0.3)) +
                   noise(rng);
    }
    std::vector<float> work(n);
    CoreRadioAgc agc;
    agc.Configure(kRate);
    agc.SetMaxGain(8.0f);
    agc.SetAttack(2.0f);
    agc.SetRelease(500.0f);
    agc.SetRefLevel(1);
    for (auto _ : state) {
        work = input;
        CoreRadioBuffer<float> b{work.data(), work.size()};
        agc.Execute(b);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(n),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_AgcRdsSubcarrier);

void BM_LimiterExecute(benchmark::State& state) {
    // The one length registered, 2400, is 50 ms at 48 kHz.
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
