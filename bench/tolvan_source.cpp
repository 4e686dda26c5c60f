// The Tolvan source's share of the stream thread: the service's 16-bit blocks turned into complex
// floats (the kernel alone), and a whole block through the source to K IQ listeners (conversion
// and fan-out), in ns per sample. No stream runs behind the source: the benchmark hands it the
// service's blocks itself.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tolvan/CoreRadioTolvanBSource.h"
#include "tolvan/CoreRadioTolvanSampleConversion.h"

namespace {

// The largest block the service delivers.
constexpr uint32_t kBlock = quensa_api_SlotSamples;

std::vector<int16_t> Ramp(int16_t start) {
    std::vector<int16_t> v(kBlock);
    for (uint32_t k = 0; k < kBlock; ++k) {
        v[k] = static_cast<int16_t>(start + static_cast<int16_t>(k * 7));
    }
    return v;
}

void BM_Int16ToComplexFloat(benchmark::State& state) {
    const std::vector<int16_t> i = Ramp(0), q = Ramp(1000);
    std::vector<complex_t> out(kBlock);
    for (auto _ : state) {
        CoreRadioTolvanConvertInt16(i.data(), q.data(), out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Int16ToComplexFloat);

class Sink : public ICoreRadioSourceIqListener {
public:
    void OnIqReady(complex_t* samples, uint32_t count) override {
        benchmark::DoNotOptimize(samples);
        sum += count;
    }
    uint64_t sum = 0;
};

// A TolvanB source that passes blocks on without a stream behind it.
class FedSource : public CoreRadioTolvanBSource {
public:
    FedSource() { SetSamplesEnabled(true); }
};

void BM_BlockThroughTheSourceToListeners(benchmark::State& state) {
    const auto listeners = static_cast<size_t>(state.range(0));
    auto source = std::make_unique<FedSource>();
    std::vector<Sink> sinks(listeners);
    for (Sink& s : sinks) {
        source->iqListeners.Register(&s);
    }
    std::vector<int16_t> i = Ramp(0), q = Ramp(1000);
    quensa_api_StreamCbParamsT params{};
    for (auto _ : state) {
        CoreRadioTolvanSourceBase::StreamCallbackAFn(i.data(), q.data(), &params, kBlock, 0, source.get());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlockThroughTheSourceToListeners)->ArgName("listeners")->Arg(1)->Arg(4)->Arg(8);

}  // namespace
