// WFM processor cost per second of channel input (250 kHz, 50 ms blocks): stereo with the pilot
// locked, mono (stereo off), and stereo with RDS decoding fed.
#include <benchmark/benchmark.h>

#include <vector>

#include "demod/CoreRadioWfmProcessor.h"
#include "dsp/CoreRadioFastConvolutionFilter.h"
#include "testing/SignalGenerator.h"
#include "testing/WfmStereoGenerator.h"

namespace {

constexpr double kFs = 250000.0;
constexpr uint32_t kBlock = 12504;  // 50 ms
constexpr int kBlocksPerSecond = 20;

void RunWfm(benchmark::State& state, bool stereo, bool rds, bool selection) {
    using namespace veltrix::testing;
    SignalGenerator gen(kFs);
    AddWfmStereo(gen, 0.0, 0.5, 1000.0, 3000.0, {}, 0.5);
    gen.AddNoise(-50.0);
    // One second of signal, replayed.
    const std::vector<complex_t> signal = gen.GenerateComplexT(size_t{kBlock} * kBlocksPerSecond);
    CoreRadioWfmProcessor p;
    p.SetEnableStereo(stereo);
    p.SetRdsDecodingEnable(rds);
    p.Configure(kFs);
    CoreRadioFastConvolutionFilter filter;
    filter.DesignBandPass(kFs, 513, 96000.0, 0.5);
    std::vector<complex_t> iq(kBlock);
    std::vector<float> left(kBlock), right(kBlock);
    bool isStereo = false;
    for (auto _ : state) {
        for (int b = 0; b < kBlocksPerSecond; ++b) {
            std::copy(signal.begin() + b * kBlock, signal.begin() + (b + 1) * kBlock, iq.begin());
            CoreRadioBuffer<complex_t> block{iq.data(), kBlock};
            CoreRadioBuffer<float> l{left.data(), kBlock}, r{right.data(), kBlock};
            if (selection) {
                p.ExecuteSelectionFilter(filter, block);
            }
            benchmark::DoNotOptimize(p.Execute(block, l, r, isStereo));
        }
    }
    // One iteration is one second of input: its time is the cost per input-second (RDS decoding
    // itself runs on the RDS processor's thread and is not counted here).
    state.counters["stereo"] = isStereo ? 1.0 : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock * kBlocksPerSecond);
}

void BM_WfmStereoPerInputSecond(benchmark::State& state) {
    RunWfm(state, true, false, false);
}
void BM_WfmMonoPerInputSecond(benchmark::State& state) {
    RunWfm(state, false, false, false);
}
void BM_WfmStereoRdsPerInputSecond(benchmark::State& state) {
    RunWfm(state, true, true, false);
}
void BM_WfmStereoWithSelectionFilterPerInputSecond(benchmark::State& state) {
    RunWfm(state, true, false, true);
}

BENCHMARK(BM_WfmStereoPerInputSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WfmMonoPerInputSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WfmStereoRdsPerInputSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WfmStereoWithSelectionFilterPerInputSecond)->Unit(benchmark::kMillisecond);

}  // namespace
