// The network server object (as the headless server runs it) serving real clients on 127.0.0.1:
// a synthetic 2 MS/s source paced in real time, and protocol clients in the same process.
//
//   BM_AudioClients/n      n clients with one AM audio receiver each. cpu_per_s is the process
//                          CPU time per wall second with all n; cpu_per_client is what each
//                          client beyond the first adds (the source and the server's shared work
//                          run from the first client on, so they are left out). The clients'
//                          receive paths are included: they only deframe.
//   BM_BytesPerMode/m      bytes per second that one client receives: 0 full IQ, 1 audio,
//                          2 channel IQ (62.5 kS/s); audio and channel IQ include display lines.
//   BM_AudioPongBesideFullIq  round trip of an audio client's ping while 7 full-IQ clients stream.
//
// Each iteration runs for a stretch of wall time; the figures are counters, not iteration times.

#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "netserver-client/client/NetworkServerClient.h"
#include "server/CoreRadioNetworkServer.h"
#include "testing/SyntheticIqSource.h"
#include "testing/TempHome.h"

namespace {

using veltrix::testing::SyntheticIqSource;
using namespace std::chrono_literals;

constexpr double kRate = 2'000'000.0;
constexpr uint64_t kCentre = 100'000'000;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

SyntheticIqSource::Config SourceConfig() {
    SyntheticIqSource::Config config;
    config.sampleRate = kRate;
    config.centerFrequency = kCentre;
    config.blockLength = 16384;
    config.realTime = true;
    return config;
}

// One AM carrier 100 kHz above the centre, modulated at 1 kHz.
SyntheticIqSource::Generator Station() {
    return [n = uint64_t{0}](complex_t* samples, uint32_t count) mutable {
        for (uint32_t i = 0; i < count; ++i, ++n) {
            const double t = double(n) / kRate;
            const double amplitude = 0.2 * (1.0 + 0.5 * std::sin(2.0 * M_PI * 1000.0 * t));
            const double phase = 2.0 * M_PI * 100'000.0 * t;
            samples[i] = complex_t{float(amplitude * std::cos(phase)), float(amplitude * std::sin(phase))};
        }
    };
}

struct Bench {
    Bench() {
        server = std::make_unique<CoreRadioNetworkServer>(&source);
        server->Open("SYNTHETIC", 0, 0, "127.0.0.1");
        server->SetSampleRate(kRate);
        server->SetCenterFrequency(kCentre);
        server->SetMaxClients(0);
        // Every client of a run comes from this machine: let one address hold them all (by default
        // it holds half the places, and the later clients of the eight-client cases were refused).
        server->SetMaxClientsPerAddress(8);
        server->Initialise();
        server->Start();
    }
    ~Bench() {
        clients.clear();
        server->Stop();
        server->Close();
        server.reset();
    }

    NetworkServerClient& Connect() {
        clients.push_back(std::make_unique<NetworkServerClient>("127.0.0.1", server->GetBoundPort()));
        NetworkServerClient& client = *clients.back();
        client.Connect(true, 10s);
        client.WaitHello(10s);
        client.SendAuthRequest();
        client.WaitAuthResponse(10s);
        return client;
    }

    void AddAudioReceiver(NetworkServerClient& client, uint32_t id) {
        client.AddReceiver(id);
        client.SetReceiverDemodulator(id, ICoreRadioReceiver::Am);
        client.SetReceiverBandwidth(id, 8000);
        client.SetReceiverTunedOffset(id, int64_t(kCentre) + 100'000);
        client.StartReceiver(id);
    }

    // The server's signing key is made in a temporary home, not the user's.
    veltrix::testing::TempHome home;
    SyntheticIqSource source{SourceConfig(), Station()};
    std::unique_ptr<CoreRadioNetworkServer> server;
    std::vector<std::unique_ptr<NetworkServerClient>> clients;
};

// Process CPU seconds per wall second over a stretch of wall time.
double CpuPerSecond(std::chrono::duration<double> stretch) {
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(stretch);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return (ProcessCpuSeconds() - cpu0) / wall;
}

void BM_AudioClients(benchmark::State& state) {
    const int count = int(state.range(0));
    Bench bench;
    bench.AddAudioReceiver(bench.Connect(), 1);
    std::this_thread::sleep_for(1s);  // receiver and encoder settle
    double first = 0.0;
    double all = 0.0;
    int stretches = 0;
    for (auto _ : state) {
        first += CpuPerSecond(2s);
        ++stretches;
    }
    for (int i = 1; i < count; ++i) {
        bench.AddAudioReceiver(bench.Connect(), 1);
    }
    std::this_thread::sleep_for(1s);
    for (int k = 0; k < stretches; ++k) {
        all += CpuPerSecond(2s);
    }
    first /= stretches;
    all /= stretches;
    state.counters["cpu_per_s_first"] = first;
    state.counters["cpu_per_s"] = all;
    if (count > 1) {
        state.counters["cpu_per_client"] = (all - first) / double(count - 1);
    }
}
BENCHMARK(BM_AudioClients)->Arg(2)->Arg(4)->Arg(8)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_BytesPerMode(benchmark::State& state) {
    Bench bench;
    NetworkServerClient& client = bench.Connect();
    switch (state.range(0)) {
        case 0:
            client.SetStreamEnabled(true);
            break;
        case 1:
            bench.AddAudioReceiver(client, 1);
            break;
        case 2:
            client.AddRawReceiver(1);
            client.SetReceiverDecimation(1, 5);
            client.SetReceiverTunedOffset(1, int64_t(kCentre) + 100'000);
            client.StartReceiver(1);
            break;
        default:
            break;
    }
    std::this_thread::sleep_for(1s);
    double bytes = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const uint64_t bytes0 = client.GetBytesReceived();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(2s);
        bytes += double(client.GetBytesReceived() - bytes0);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    }
    state.counters["bytes_per_s"] = bytes / wall;
}
BENCHMARK(BM_BytesPerMode)->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_AudioPongBesideFullIq(benchmark::State& state) {
    Bench bench;
    for (int i = 0; i < 7; ++i) {
        bench.Connect().SetStreamEnabled(true);
    }
    NetworkServerClient& audio = bench.Connect();
    bench.AddAudioReceiver(audio, 1);
    std::mutex mutex;
    std::condition_variable answered;
    bool pong = false;
    audio.SetPongCallback([&](int64_t) {
        std::lock_guard<std::mutex> lock(mutex);
        pong = true;
        answered.notify_all();
    });
    std::this_thread::sleep_for(1s);
    double worst = 0.0;
    double total = 0.0;
    int64_t pings = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pong = false;
        }
        const auto sent = std::chrono::steady_clock::now();
        audio.SendServerPing();
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait_for(lock, 10s, [&] { return pong; });
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        total += ms;
        ++pings;
        lock.unlock();
        std::this_thread::sleep_for(50ms);
    }
    state.counters["pong_ms_mean"] = total / double(std::max<int64_t>(pings, 1));
    state.counters["pong_ms_worst"] = worst;
}
// Forty pings; the test suite's brief run of every benchmark (VELTRIX_BENCH_SECONDS set) sends
// three: beside seven full-IQ streams a sanitizer build on two cores can take each ping's whole
// ten-second wait, and forty of them made this one run the longest test of the suite.
int PongPings() {
    return std::getenv("VELTRIX_BENCH_SECONDS") != nullptr ? 3 : 40;
}
BENCHMARK(BM_AudioPongBesideFullIq)->Iterations(PongPings())->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
