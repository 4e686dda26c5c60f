// Receiver chain cost: one second of channel input per iteration through a running receiver
// (blocking input, the worker as fast as it goes), per demodulator; and the resampler alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "interfaces/ICoreRadioReceiverAudioSink.h"
#include "receiver/CoreRadioIqReceiver.h"
#include "receiver/CoreRadioResampler.h"
#include "testing/SignalGenerator.h"

namespace {

// Times the receiver chain for a chosen demodulator, and the resampler by itself.
// BM_ReceiverSecond generates a noisy AM signal before timing, then each iteration pushes it block
// by block through OnIqReady and waits for the worker to catch up, so the time covers the
// processing and not just the hand-over. The sink only counts frames. BM_Resampler calls Execute
// directly on a constant input.
class NullSink final : public ICoreRadioReceiverAudioSink {
public:
    void OnAudioReady(audioinput_t, float*, uint32_t frames) override { _frames += frames; }
    uint64_t _frames = 0;
};

struct ModeSetup {
    ICoreRadioReceiver::Demodulator mode;
    double inputRate;
    uint32_t stages;
};

void BM_ReceiverSecond(benchmark::State& state) {
    static const ModeSetup setups[] = {
        {ICoreRadioReceiver::Am, 62500.0, 1},   {ICoreRadioReceiver::Usb, 62500.0, 1},
        {ICoreRadioReceiver::Nfm, 62500.0, 1},  {ICoreRadioReceiver::Sam, 62500.0, 1},
        {ICoreRadioReceiver::Wfm, 250000.0, 0}, {ICoreRadioReceiver::RawIq, 62500.0, 1},
    };
    const ModeSetup& setup = setups[state.range(0)];
    NullSink sink;
    CoreRadioIqReceiver receiver(sink, 1, 1);
    receiver.SetDemodulator(setup.mode);
    receiver.SetRawResamplerRate(48000.0);
    receiver.SetInternalRawIqCallback([](receiverid_t, complex_t*, uint32_t) {});
    receiver.Configure(setup.inputRate, setup.inputRate, 48000.0, 50, setup.stages, true);
    const uint32_t block = receiver.GetBlockLength();
    // The quotient is cut and one added, so an iteration feeds slightly over a second: a block of
    // 1000 at 62500 would give 63.
    const uint32_t blocksPerSecond = static_cast<uint32_t>(setup.inputRate / block) + 1;

    veltrix::testing::SignalGenerator gen(setup.inputRate);
    gen.AddAm(0.0, 0.1, 1000.0, 0.5);
    gen.AddNoise(-60.0);
    std::vector<complex_t> samples = gen.GenerateComplexT(static_cast<size_t>(block) * blocksPerSecond);
    receiver.Start();
    uint64_t fed = 0;
    for (auto _ : state) {
        for (uint32_t b = 0; b < blocksPerSecond; ++b) {
            receiver.OnIqReady(samples.data() + static_cast<size_t>(b) * block, block);
        }
        // A running total that is not reset between iterations, since the receiver keeps running
        // across them.
        fed += blocksPerSecond;
        receiver.WaitForProcessedBlocks(fed, std::chrono::seconds(60));
    }
    receiver.Stop();
    state.SetLabel(std::to_string(static_cast<int>(setup.mode)));
    state.SetItemsProcessed(static_cast<int64_t>(fed) * block);
}
// The arguments index setups, so the range must stay within its six entries. Wall time is used
// because the worker's processing is not in the calling thread's CPU time.
BENCHMARK(BM_ReceiverSecond)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Resampler(benchmark::State& state) {
    const double inRate = static_cast<double>(state.range(0));
    // A twentieth of a second of input, cut to whole samples: 31250 gives 1562, 62500 gives 3125.
    const uint32_t block = static_cast<uint32_t>(inRate / 20);
    CoreRadioResampler resampler;
    resampler.Configure(inRate, 48000.0, block);
    std::vector<float> input(block, 0.25f);
    CoreRadioBuffer<float> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(resampler.Execute(input.data(), block, out));
    }
    out.Free();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * block);
}
BENCHMARK(BM_Resampler)->Arg(31250)->Arg(62500);

}  // namespace
