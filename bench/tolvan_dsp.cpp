// Cost of the device service's DSP stages at the stream thread's real block sizes: ns per input
// sample, and the real-time load (the path's sample rate over the stage's throughput; 1.0 would
// take all of one core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tolvan/src/quensa_apiService_tolvan_dcoffset.h"
#include "tolvan/src/quensa_apiService_tolvan_decimate.h"
#include "tolvan/src/quensa_apiService_tolvan_downconvert.h"

namespace {

// Times single DSP stages on a channel state that each benchmark sets up by hand, with no stream
// running. The rig owns that state and points the service's first tuner at it, which works because
// the member is initialised before the constructor body runs. A benchmark fills in the settings
// its stage needs, then hands the stage to a common loop that restores the input block before each
// call and turns the time into two counters. Filter and loop state in the rig is not reset between
// iterations; only the samples are.
struct Rig {
    Rig() {
        service.tunerA = channel.get();
        channel->dc.DCenable = 1;
        channel->iq.IQenable = 1;
    }
    std::unique_ptr<tolvan_ChannelStateT> channel = std::make_unique<tolvan_ChannelStateT>();
    tolvan_DspServiceT service;
};

// A real tone with a little of every frequency, at about half full scale.
std::vector<int16_t> Signal(uint32_t n, double cyclesPerSample) {
    std::vector<int16_t> x(n);
    for (uint32_t k = 0; k < n; ++k) {
        // The added term runs through all 64 values from 0 to 63, since 7919 is odd. The peak is
        // therefore at most 16063, well inside 16 bits.
        x[k] = static_cast<int16_t>(16000.0 * std::cos(6.283185307179586 * cyclesPerSample * k) +
                                    (k * 7919 % 64));
    }
    return x;
}

// Runs stage(i, q) on fresh copies of one block per iteration (the stages work in place).
template <typename Stage>
void RunBlocks(benchmark::State& state, uint32_t n, double rate, Stage stage) {
    const std::vector<int16_t> i0 = Signal(n, 0.2371), q0 = Signal(n, 0.1113);
    std::vector<int16_t> i(n), q(n);
    for (auto _ : state) {
        // Restoring the input is kept out of the timing. The vectors already have the right size,
        // so the assignments only copy.
        state.PauseTiming();
        i = i0;
        q = q0;
        state.ResumeTiming();
        stage(i.data(), q.data());
        benchmark::DoNotOptimize(i.data());
        benchmark::DoNotOptimize(q.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    // The inverted rate is time divided by the count, and the 1e-9 makes it nanoseconds: 1000
    // blocks of 1008 samples in 1.008 ms give 1.
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Iterations times n over the rate is the signal's duration, so 1 ns per sample at 2 MS/s
    // shows as 0.002.
    state.counters["rt_load"] = benchmark::Counter(static_cast<double>(state.iterations()) * n / rate,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DcLoop(benchmark::State& state) {
    Rig rig;
    // The count given to the stage must match the block size given to the loop, or the stage would
    // run past the vectors.
    RunBlocks(state, 252 * 4, 2e6, [&](int16_t* i, int16_t* q) {
        DCoffsetCorrection(rig.service, quensa_api_Tuner_First, i, q, 252 * 4, 0);
    });
}
BENCHMARK(BM_DcLoop);

void BM_IqCorrection(benchmark::State& state) {
    Rig rig;
    RunBlocks(state, 252 * 4, 2e6,
              [&](int16_t* i, int16_t* q) { IQimbalanceCorrection(*rig.channel, i, q, 252 * 4, 0); });
}
BENCHMARK(BM_IqCorrection);

void DownConvertPath(benchmark::State& state, int32_t decM, int32_t ifKHz, int32_t adsbMode, uint8_t hdr,
                     uint32_t n, double rate) {
    Rig rig;
    tolvan_DownConvertStateT& s = rig.channel->downConvert;
    s.Enable = 1;
    s.DecM = decM;
    s.Lif = 1;
    s.ifKHz = ifKHz;
    s.adsbEn = adsbMode != 0;
    s.adsbMode = adsbMode;
    s.hdr = hdr;
    s.Frf = 875000;
    s.hdrBw = 3;
    RunBlocks(state, n, rate,
              [&](int16_t* i, int16_t* q) { DownConvert(rig.service, *rig.channel, i, q, n, 0); });
}
// Every block length divides evenly by its DecM, for example 6048 by 3 and 2016 by 4.
BENCHMARK_CAPTURE(DownConvertPath, Lif1580_6MSps, 3, 1620, 0, 0, 504 * 12, 6e6);
BENCHMARK_CAPTURE(DownConvertPath, Lif450DecM2_2MSps, 2, 450, 0, 0, 504 * 4, 2e6);
BENCHMARK_CAPTURE(DownConvertPath, Hdr6Filt_6MSps, 3, 0, 0, 1, 504 * 12, 6e6);
BENCHMARK_CAPTURE(DownConvertPath, Hdr8_8MSps, 4, 0, 0, 1, 504 * 4, 8e6);
BENCHMARK_CAPTURE(DownConvertPath, Adsb1_8MSps, 4, 2048, 1, 0, 504 * 4, 8e6);
BENCHMARK_CAPTURE(DownConvertPath, Adsb2_8MSps, 4, 2048, 2, 0, 504 * 4, 8e6);
BENCHMARK_CAPTURE(DownConvertPath, Adsb3_8MSps, 4, 2048, 3, 0, 504 * 4, 8e6);

void BM_Chfilt1Cascade(benchmark::State& state) {
    Rig rig;
    const auto factor = static_cast<uint8_t>(state.range(0));
    tolvan_ConfigureDecimator(rig.channel->decimate, 1, factor, 2);
    // The load refers to the 2 MS/s input rate, whatever the decimation factor.
    RunBlocks(state, 252 * 4, 2e6, [&](int16_t* i, int16_t* q) { Decimate(*rig.channel, i, q, 252 * 4, 0); });
}
BENCHMARK(BM_Chfilt1Cascade)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

}  // namespace
