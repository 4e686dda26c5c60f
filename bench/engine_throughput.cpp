// Whole-device throughput: a blocking source (as IQ-file playback) feeds an IQ device with K
// receivers, as fast as the device takes the samples. Each run streams a fixed stretch of input
// and ends when every receiver has turned it into audio. The receiver mixes:
//   am     K = 1, 4, 8 AM receivers at 2 MS/s and 10 MS/s
//   nfm, usb  K = 1, 8 NFM or USB receivers at 2 MS/s
//   wfm    K = 1, 4, 8 WFM receivers with stereo and RDS decoding at 2 MS/s (stations sending
//          stereo and RDS)
//   mixed  2 WFM stereo + RDS, 2 AM, 2 NFM, 2 USB at 10 MS/s
//   sim_tolvan  K = 1, 4 AM receivers on a TolvanF source at 10 MS/s: the simulated front end
//          streams at most in real time through the device service, so in_s/wall_s cannot pass
//          1. The simulated front end computes its RF scene sample by sample in this process:
//          its CPU time is inside cpu_s/in_s, and it alone can hold in_s/wall_s below 1
//
// Before a case is timed its transform sizes are measured and stored (CoreRadioFftWisdom, in
// ~/.veltrix/fftw-wisdom: set HOME to keep that away from your own), so the figures are those of
// a machine that has run the engine before; with VELTRIX_FFT_WISDOM=off they are those of a first
// start, on FFTW's estimated plans.
//
// Counters:
//   in_s/wall_s  seconds of input processed per second of wall time (above 1: faster than real
//                time; the iteration time shown is that wall time)
//   in_s/cpu_s   seconds of input processed per second of CPU time of the whole process (all the
//                source, FFT, down-converter, display and receiver threads together)
//   cpu_s/in_s   its inverse: CPU-seconds per second of input
//   peak_rss_MB  the process's peak resident memory so far (run one case per process, with
//                --benchmark_filter, to read it for that case alone); it includes the generated
//                input signal
//   engine_rss_MB  resident memory that the running device added (read at the end of the input,
//                against the reading before the device was made; the largest of the iterations)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "device/CoreRadioIqDevice.h"
#include "fft/CoreRadioFftWisdom.h"
#include "testing/RdsEncoder.h"
#include "testing/SignalGenerator.h"
#include "testing/SimTolvanBus.h"
#include "testing/SyntheticIqSource.h"
#include "testing/WfmStereoGenerator.h"
#include "tolvan/CoreRadioTolvanSourceBase.h"

namespace {

constexpr uint64_t kCentre = 100'000'000;
constexpr uint32_t kBufferMs = 50;
constexpr int kStations = 8;
constexpr uint32_t kWfmBandwidth = 200000;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double StationOffset(double rate, int k) {
    return (-0.35 + 0.1 * k) * rate;
}

enum Mix { kAmMix = 0, kWfmMix = 1, kMixedMix = 2, kNfmMix = 3, kUsbMix = 4 };

// The kind of station (and receiver) at place k of a mix.
ICoreRadioReceiver::Demodulator KindAt(int mix, int k) {
    if (mix == kAmMix) {
        return ICoreRadioReceiver::Am;
    }
    if (mix == kWfmMix) {
        return ICoreRadioReceiver::Wfm;
    }
    if (mix == kNfmMix) {
        return ICoreRadioReceiver::Nfm;
    }
    if (mix == kUsbMix) {
        return ICoreRadioReceiver::Usb;
    }
    static constexpr ICoreRadioReceiver::Demodulator kMixed[kStations] = {
        ICoreRadioReceiver::Wfm, ICoreRadioReceiver::Wfm, ICoreRadioReceiver::Am,  ICoreRadioReceiver::Am,
        ICoreRadioReceiver::Nfm, ICoreRadioReceiver::Nfm, ICoreRadioReceiver::Usb, ICoreRadioReceiver::Usb};
    return kMixed[k];
}

// Half a second of eight stations across the band, played in a loop.
const std::vector<complex_t>& Signal(double rate, int mix) {
    static std::map<std::pair<double, int>, std::vector<complex_t>> signals;
    auto it = signals.find({rate, mix});
    if (it == signals.end()) {
        using namespace veltrix::testing;
        SignalGenerator generator(rate);
        std::vector<std::unique_ptr<RdsEncoder>> encoders;
        for (int k = 0; k < kStations; ++k) {
            const double offset = StationOffset(rate, k);
            const double tone = 500.0 + 150.0 * k;
            switch (KindAt(mix, k)) {
                case ICoreRadioReceiver::Wfm: {
                    WfmStereoStation& station =
                        AddWfmStereo(generator, offset, 0.1, tone, 2.0 * tone, {}, 0.5);
                    RdsStation content;
                    content.pi = static_cast<uint16_t>(0xC200 + k);
                    auto& rds = *encoders.emplace_back(std::make_unique<RdsEncoder>(content));
                    rds.ConfigureMpx(rate);
                    station.Multiplex().SetExtraMpx([&rds](float* mpx, size_t n) { rds.AddMpx(mpx, n); });
                    break;
                }
                case ICoreRadioReceiver::Nfm:
                    generator.AddNfm(offset, 0.1, tone, 3000.0);
                    break;
                case ICoreRadioReceiver::Usb:
                    generator.AddUsb(offset, 0.1, tone);
                    break;
                default:
                    generator.AddAm(offset, 0.1, tone, 0.5);
                    break;
            }
        }
        generator.AddNoise(-70.0);
        it =
            signals
                .emplace(std::make_pair(rate, mix), generator.GenerateComplexT(static_cast<size_t>(rate / 2)))
                .first;
    }
    return it->second;
}

// The process's resident memory now (from /proc/self/statm), 0 when it cannot be read.
double ResidentMegabytes() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return 0.0;
    }
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(file, "%lu %lu", &size, &resident);
    std::fclose(file);
    if (read != 2) {
        return 0.0;
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Audio frames per receiver (by audio input id), with a wait until every receiver has a least
// count. The waiting thread is woken only when a receiver reaches that count, not for every audio
// block: its wake-ups would otherwise be counted as the engine's CPU time.
class AudioCounter {
public:
    AudioCounter(size_t receivers, uint64_t frames) : _receivers(receivers), _target(frames) {}

    void Add(audioinput_t input, uint32_t frames) {
        std::lock_guard<std::mutex> lock(_mutex);
        uint64_t& total = _frames[input];
        const bool reached = total < _target && total + frames >= _target;
        total += frames;
        if (reached) {
            ++_complete;
            if (_complete >= _receivers) {
                _changed.notify_all();
            }
        }
    }
    bool WaitForAll() {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::seconds(60), [&] { return _complete >= _receivers; });
    }

    std::string Describe() {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string text;
        for (const auto& [id, frames] : _frames) {
            text += std::to_string(id) + ":" + std::to_string(frames) + " ";
        }
        return text;
    }

private:
    const size_t _receivers;
    const uint64_t _target;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::map<audioinput_t, uint64_t> _frames;
    size_t _complete = 0;
};

// One run over the whole input: the wall and CPU seconds from the source's start until every
// receiver has its audio, and the resident memory the device added; an error text when it failed.
struct ThroughputRun {
    std::string error;
    double wall = 0.0;
    double cpu = 0.0;
    double resident = 0.0;
};

ThroughputRun RunThroughput(double rate, int receivers, int mix, uint32_t block, uint64_t total) {
    const double seconds = static_cast<double>(total) / rate;
    const std::vector<complex_t>& signal = Signal(rate, mix);
    ThroughputRun run;
    const double residentBefore = ResidentMegabytes();
    uint64_t position = 0;
    veltrix::testing::SyntheticIqSource::Config config;
    config.sampleRate = rate;
    config.centerFrequency = kCentre;
    config.blockLength = block;
    config.blockingInput = true;
    config.totalSamples = total;
    veltrix::testing::SyntheticIqSource source(config, [&](complex_t* out, uint32_t n) {
        for (uint32_t done = 0; done < n;) {
            const uint64_t at = position % signal.size();
            const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(n - done, signal.size() - at));
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(at), count, out + done);
            done += count;
            position += count;
        }
    });
    // Done when every receiver has the audio of the whole input but for what can still be
    // inside its channel path (one 50 ms block and the filters' delay).
    const uint64_t frames = static_cast<uint64_t>((seconds - 0.1) * 48000.0);
    AudioCounter counter(static_cast<size_t>(receivers), frames);
    audioinput_t nextInput = 1;
    CoreRadioIqDevice device(source, kBufferMs);
    device.SetCreateAudioInputCallback([&](audioinput_t& id, bool) {
        id = nextInput++;
        return true;
    });
    device.SetRemoveAudioInputCallback([](audioinput_t) { return true; });
    device.SetAudioCallback([&](audioinput_t id, float*, uint32_t count) { counter.Add(id, count); });
    device.Open("benchmark", 0);
    std::vector<receiverid_t> ids;
    for (int k = 0; k < receivers; ++k) {
        receiverid_t id = 0;
        if (!device.AddReceiver(&id)) {
            run.error = "no receiver";
            return run;
        }
        ids.push_back(id);
    }
    device.StartDevice();
    for (int k = 0; k < receivers; ++k) {
        const ICoreRadioReceiver::Demodulator kind = KindAt(mix, k);
        device.SetReceiverDemodulator(ids[k], kind);
        if (kind == ICoreRadioReceiver::Wfm) {
            // A broadcast channel, as a listener sets it: the receiver's default width is a
            // narrowband one, through which a WFM station's multiplex comes out as distortion
            // (its pilot lost or, with tones that fall on 19 kHz, faked).
            device.SetReceiverBandwidth(ids[k], kWfmBandwidth);
            device.SetReceiverAudioWfmStereoEnable(ids[k], true);
            device.SetReceiverRdsDecoderEnable(ids[k], true);
        }
        device.SetReceiverTuneOffset(ids[k], static_cast<int64_t>(kCentre + StationOffset(rate, k)));
    }

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    source.Start();
    const bool complete = counter.WaitForAll();
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    run.cpu = ProcessCpuSeconds() - cpuStart;
    run.resident = ResidentMegabytes() - residentBefore;
    device.Stop();
    for (receiverid_t id : ids) {
        device.RemoveReceiver(id);
    }
    if (!complete) {
        run.error = "the receivers did not finish: " + counter.Describe() + "of " + std::to_string(frames);
    }
    return run;
}

// Figures for a machine that has run the engine before: the transform sizes of this case are
// measured and stored (CoreRadioFftWisdom) before any timed run, by one untimed run and a wait for
// the measurements. With VELTRIX_FFT_WISDOM=off the runs keep the estimated plans of a first start.
void EnsureMeasuredTransforms(double rate, int receivers, int mix, uint32_t block) {
    CoreRadioFftWisdom& wisdom = CoreRadioFftWisdom::Instance();
    if (!wisdom.IsEnabled()) {
        return;
    }
    const uint64_t estimatedBefore = wisdom.GetEstimatedPlanCount();
    RunThroughput(rate, receivers, mix, block, static_cast<uint64_t>(0.5 * rate / block) * block);
    if (wisdom.GetEstimatedPlanCount() != estimatedBefore) {
        wisdom.WaitUntilSaved(std::chrono::minutes(5));
    }
}

void BM_EngineThroughput(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const int receivers = static_cast<int>(state.range(1));
    const int mix = static_cast<int>(state.range(2));
    // Whole source blocks: the FFT worker transforms only full input blocks.
    const uint32_t block = CoreRadioIqDeviceBase::CalculateBlockLength(rate, kBufferMs);
    const uint64_t total = static_cast<uint64_t>((rate > 5e6 ? 2.0 : 4.0) * rate / block) * block;
    const double seconds = static_cast<double>(total) / rate;
    EnsureMeasuredTransforms(rate, receivers, mix, block);

    double wallTotal = 0.0;
    double cpuTotal = 0.0;
    double inputTotal = 0.0;
    double engineResident = 0.0;
    for (auto _ : state) {
        const ThroughputRun run = RunThroughput(rate, receivers, mix, block, total);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        engineResident = std::max(engineResident, run.resident);
        state.SetIterationTime(run.wall);
        wallTotal += run.wall;
        cpuTotal += run.cpu;
        inputTotal += seconds;
    }
    state.counters["in_s/wall_s"] = inputTotal / wallTotal;
    state.counters["in_s/cpu_s"] = inputTotal / cpuTotal;
    state.counters["cpu_s/in_s"] = cpuTotal / inputTotal;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    state.counters["engine_rss_MB"] = engineResident;
    state.counters["receivers"] = receivers;
    state.SetItemsProcessed(static_cast<int64_t>(inputTotal * rate));
}

BENCHMARK(BM_EngineThroughput)
    ->Name("BM_EngineThroughput/am")
    ->ArgNames({"rate", "K", "mix"})
    ->ArgsProduct({{2'000'000, 10'000'000}, {1, 4, 8}, {kAmMix}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EngineThroughput)
    ->Name("BM_EngineThroughput/nfm")
    ->ArgNames({"rate", "K", "mix"})
    ->ArgsProduct({{2'000'000}, {1, 8}, {kNfmMix}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EngineThroughput)
    ->Name("BM_EngineThroughput/usb")
    ->ArgNames({"rate", "K", "mix"})
    ->ArgsProduct({{2'000'000}, {1, 8}, {kUsbMix}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EngineThroughput)
    ->Name("BM_EngineThroughput/wfm_stereo_rds")
    ->ArgNames({"rate", "K", "mix"})
    ->ArgsProduct({{2'000'000}, {1, 4, 8}, {kWfmMix}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EngineThroughput)
    ->Name("BM_EngineThroughput/mixed")
    ->ArgNames({"rate", "K", "mix"})
    ->Args({10'000'000, 8, kMixedMix})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_SimTolvanThroughput(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const int receivers = static_cast<int>(state.range(1));
    constexpr double kSeconds = 2.0;
    veltrix::testing::SimTolvanBus bus;
    auto frontEnd = bus.Add(veltrix::testing::SimTolvanBus::kF, "F00000BE02", rate);
    for (int k = 0; k < receivers; ++k) {
        frontEnd->addCarrier({kCentre + StationOffset(rate, k), -25.0, 500.0 + 150.0 * k, 0.5});
    }
    frontEnd->setNoise(-70.0);

    double wallTotal = 0.0;
    double cpuTotal = 0.0;
    double inputTotal = 0.0;
    for (auto _ : state) {
        std::unique_ptr<CoreRadioTolvanSourceBase> source(CoreRadioTolvanSourceBase::Activate("Tolvan", 3));
        source->SetSampleRate(rate);
        source->SetCenterFrequency(kCentre);
        AudioCounter counter(static_cast<size_t>(receivers), static_cast<uint64_t>(kSeconds * 48000.0));
        audioinput_t nextInput = 1;
        CoreRadioIqDevice device(*source, kBufferMs);
        device.SetCreateAudioInputCallback([&](audioinput_t& id, bool) {
            id = nextInput++;
            return true;
        });
        device.SetRemoveAudioInputCallback([](audioinput_t) { return true; });
        device.SetAudioCallback([&](audioinput_t id, float*, uint32_t frames) { counter.Add(id, frames); });
        if (device.Open("F00000BE02", 3) != 0) {
            state.SkipWithError("the simulated front end did not open");
            return;
        }
        std::vector<receiverid_t> ids(static_cast<size_t>(receivers));
        for (receiverid_t& id : ids) {
            device.AddReceiver(&id);
        }
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        if (!device.Start()) {
            state.SkipWithError("the simulated front end did not start");
            return;
        }
        for (int k = 0; k < receivers; ++k) {
            device.SetReceiverDemodulator(ids[static_cast<size_t>(k)], ICoreRadioReceiver::Am);
            device.SetReceiverTuneOffset(ids[static_cast<size_t>(k)],
                                         static_cast<int64_t>(kCentre + StationOffset(rate, k)));
        }
        const bool complete = counter.WaitForAll();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = ProcessCpuSeconds() - cpuStart;
        device.Stop();
        for (receiverid_t id : ids) {
            device.RemoveReceiver(id);
        }
        device.Close();
        if (!complete) {
            state.SkipWithError(("the receivers did not finish: " + counter.Describe()).c_str());
            return;
        }
        state.SetIterationTime(wall);
        wallTotal += wall;
        cpuTotal += cpu;
        inputTotal += kSeconds;
    }
    state.counters["in_s/wall_s"] = inputTotal / wallTotal;
    state.counters["cpu_s/in_s"] = cpuTotal / inputTotal;
    state.counters["peak_rss_MB"] = PeakResidentMegabytes();
    state.counters["receivers"] = receivers;
}

BENCHMARK(BM_SimTolvanThroughput)
    ->Name("BM_EngineThroughput/sim_tolvan")
    ->ArgNames({"rate", "K"})
    ->ArgsProduct({{10'000'000}, {1, 4}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
