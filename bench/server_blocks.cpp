// Server building blocks: how many AM receivers the server's FFT worker and receivers carry at
// 2 MS/s (one second of stream per iteration, fed with back-pressure so nothing is dropped:
// real-time factor x receivers = receivers per core at the limit), zstd per display line,
// Opus per 20 ms packet and the full-IQ conversion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "codec/CoreRadioAudioOpusEncoder.h"
#include "device/CoreRadioIqDeviceBase.h"
#include "iqfile/CoreRadioWavRecordingFileSource.h"
#include "server/ClientIqPipeline.h"
#include "server/ClientZstdCompressor.h"
#include "server/CoreRadioServerReceiverManager.h"
#include "server/DeviceController.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace {

// Four benchmarks, each preparing its input before the timed loop. The receiver one writes a
// second of eight AM carriers to a WAV file, opens it as the source of a controller and manager,
// then pushes the same samples straight into the manager's FFT worker and waits until every
// receiver's callback has counted enough audio. The other three call a compressor, an Opus encoder
// or the IQ pipeline on one fixed buffer, so their times compare between runs.
constexpr double kRate = 2'000'000.0;

void BM_AudioReceiversAt2Msps(benchmark::State& state) {
    const int receivers = static_cast<int>(state.range(0));
    veltrix::testing::SignalGenerator generator(kRate);
    for (int k = 0; k < 8; ++k) {
        generator.AddAm(-800'000.0 + k * 200'000.0, 0.1, 700.0 + 100.0 * k, 0.5);
    }
    generator.AddNoise(-70.0);
    const std::vector<complex_t> second = generator.GenerateComplexT(static_cast<size_t>(kRate));

    // A recording source asks for blocking input: the receivers wait for room instead of dropping.
    veltrix::testing::TempDir dir;
    const std::string path = (dir.Path() / "bench.wav").string();
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(kRate);
    veltrix::testing::WriteIqWav(path, options, second);
    CoreRadioWavRecordingFileSource source;
    source.Open(path, 0);
    DeviceController controller(source);
    CoreRadioServerReceiverManager manager(controller, 20, 20);
    manager.Initialise(kRate);
    // Each counter has its own heap allocation because an atomic cannot be moved when the vector
    // grows, and because the callbacks keep raw pointers that must survive that growth.
    std::vector<std::unique_ptr<std::atomic<uint64_t>>> frames;
    for (int k = 0; k < receivers; ++k) {
        uint64_t id = 0;
        manager.AddReceiver(id, CoreRadioServerReceiverManager::AudioReceiver);
        manager.SetReceiverDemodulator(id, ICoreRadioReceiver::Am);
        // Takes an absolute frequency, so the source's centre is added. Receivers land on the
        // generator's carriers from -800 to +600 kHz, and k % 8 wraps: with 16 receivers, the
        // ninth shares the first one's carrier.
        manager.SetReceiverTuneOffset(
            id, static_cast<int64_t>(source.GetDeviceCenterFrequency()) - 800'000 + (k % 8) * 200'000);
        frames.push_back(std::make_unique<std::atomic<uint64_t>>(0));
        manager.GetReceiver(id)->SetInternalAudioCallback(
            [counter = frames.back().get()](receiverid_t, const float*, uint32_t n) { *counter += n; });
        manager.StartReceiver(id);
    }
    const uint32_t block = CoreRadioIqDeviceBase::CalculateBlockLength(kRate, 20);
    uint64_t seconds = 0;
    for (auto _ : state) {
        for (size_t done = 0; done < second.size(); done += block) {
            // The last block may be shorter, so it is cut to the samples left in the second.
            const auto count = static_cast<uint32_t>(std::min<size_t>(block, second.size() - done));
            manager.GetFftWorker().OnIqReady(const_cast<complex_t*>(second.data() + done), count, true);
        }
        ++seconds;
        // Audio of this second out of every receiver (less the pipeline's latency).
        const uint64_t target = seconds * 48000 - 9600;
        for (auto& counter : frames) {
            while (*counter < target) {
                std::this_thread::yield();
            }
        }
    }
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(seconds), benchmark::Counter::kIsRate);
    state.counters["receivers"] = receivers;
    // Counts on ids running from 1 up in the order the receivers were added. Stopping them here
    // matters because the counters are destroyed before the manager, and a late callback would
    // write to a freed one.
    for (uint64_t id = 1; id <= static_cast<uint64_t>(receivers); ++id) {
        manager.StopReceiver(id);
        manager.RemoveReceiver(id);
    }
}
// Wall time is the base because the loop waits for audio instead of doing all the work itself. If
// 8 receivers get through 10 seconds of stream in 2, realtime_x is 5, which makes 40 receivers at
// the limit.
BENCHMARK(BM_AudioReceiversAt2Msps)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A display line like the display FFT makes: a noise floor with a few carriers.
std::vector<uint8_t> DisplayLine(size_t width) {
    std::vector<uint8_t> line(width);
    uint32_t state = 1;
    for (size_t i = 0; i < width; ++i) {
        // Unsigned wraparound is intended here. The top four bits give 0 to 15, so the floor lies
        // between 60 and 75, and the fixed start value makes the line identical in every run.
        state = state * 1664525u + 1013904223u;
        line[i] = static_cast<uint8_t>(60 + (state >> 28));
        if (i % 97 == 0) {
            line[i] = 220;
        }
    }
    return line;
}

void BM_ZstdDisplayLine(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const std::vector<uint8_t> line = DisplayLine(static_cast<size_t>(state.range(1)));
    ClientZstdCompressor compressor(level);
    size_t size = 0;
    for (auto _ : state) {
        size = compressor.Compress(line.data(), line.size());
        benchmark::DoNotOptimize(size);
    }
    // The size is that of the last iteration, which stands for all of them since the input line
    // never changes.
    state.counters["ratio"] = static_cast<double>(line.size()) / static_cast<double>(size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
// Nine runs: each of the three levels with each of the three widths.
BENCHMARK(BM_ZstdDisplayLine)->ArgsProduct({{22, 12, 3}, {1024, 4096, 8192}})->Unit(benchmark::kMicrosecond);

void BM_OpusPacket(benchmark::State& state) {
    CoreRadioAudioOpusEncoder encoder;
    encoder.Configure(48000.0, 32000, 2, true);
    std::vector<float> audio(2 * 960);
    for (size_t n = 0; n < 960; ++n) {
        // Interleaved stereo with the same sample in both channels. A 1 kHz tone has 48 samples
        // per period, so 960 frames hold 20 whole periods and the repeated packet joins onto
        // itself without a phase jump.
        audio[2 * n] = audio[2 * n + 1] = 0.3f * std::sin(2.0f * 3.14159265f * 1000.0f * float(n) / 48000.0f);
    }
    std::vector<uint8_t> packet(32768);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder.Encode(audio.data(), 960, packet.data(), 32768));
    }
}
BENCHMARK(BM_OpusPacket)->Unit(benchmark::kMicrosecond);

void BM_FullIqConversion(benchmark::State& state) {
    const uint32_t block = CoreRadioIqDeviceBase::CalculateBlockLength(kRate, 20);
    CoreRadioSharedBuffer<complex_t> buffer(block, nullptr);
    veltrix::testing::SignalGenerator generator(kRate);
    generator.AddNoise(-10.0);
    generator.Generate(buffer.data, block);
    ClientIqPipeline pipeline;
    std::vector<uint8_t> output(size_t(block) * 4);
    NetworkServerCommand type{};
    for (auto _ : state) {
        buffer.AddReference();
        benchmark::DoNotOptimize(pipeline.Process(&buffer, output.data(), uint32_t(output.size()), type));
    }
    // Throughput is counted in input bytes, not in the bytes written to the output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block * sizeof(complex_t)));
}
BENCHMARK(BM_FullIqConversion)->Unit(benchmark::kMicrosecond);

}  // namespace
