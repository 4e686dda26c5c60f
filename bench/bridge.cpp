// The bridge's costs: a bound stub against a direct call of the same entry; an engine callback
// through its libffi closure against a plain virtual call; and sample blocks of 16384 IQ samples
// copied and posted to a Qt loop that drains them (throughput, latency percentiles, drops).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "CoreRadioBinsArray.h"
#include "CoreRadioCallbackAdapters.h"
#include "CoreRadioCallbacks.h"
#include "CoreRadioNativeBackendImpl.h"
#include "QtUiDispatcher.h"
#include "coreradiobackend.h"

using namespace veltrix::native;
using Clock = std::chrono::steady_clock;

namespace {

// The address is taken once, outside the loop, so that only the call is timed. BM_DirectCall
// reaches the same entry on an equally empty array, and the difference between the two is the
// stub's own cost.
void BM_StubCall(benchmark::State& state) {
    CoreRadioBinsArray array;
    void* address = CoreRadioBinsArray::getCPtr(&array);
    for (auto _ : state) {
        benchmark::DoNotOptimize(coreradiobackend::CoreRadioBinsArray_size(address));
    }
}
BENCHMARK(BM_StubCall);

void BM_DirectCall(benchmark::State& state) {
    CoreRadioBinsArray array;
    void* address = CoreRadioBinsArray::getCPtr(&array);
    // RTLD_NOLOAD loads nothing: it gives a handle only to a library already in the process, so
    // the call goes to that copy.
    void* library = dlopen("libKestrune.so", RTLD_NOW | RTLD_NOLOAD);
    // The cast has to match the entry's real signature, since the compiler cannot check a symbol
    // looked up by name.
    auto size = reinterpret_cast<uint32_t (*)(void*)>(dlsym(library, "CoreRadioBinsArray_size"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(size(address));
    }
    // Gives back the reference that dlopen added, even with RTLD_NOLOAD.
    dlclose(library);
}
BENCHMARK(BM_DirectCall);

class CountingGain : public ConnectedCallback<CountingGain, ICoreRadioReceiverGainCallback> {
public:
    // As little work as still uses both arguments: 0.5 and 3 add 3.5. Reading sum after the loop
    // keeps the calls from being optimised away.
    void Execute(uint64_t, float gain, uint32_t ifgr) override { sum += gain + static_cast<float>(ifgr); }
    float sum = 0;
};

// Engine entry, director, closure, Execute: the whole road of an engine callback.
void BM_ClosureCall(benchmark::State& state) {
    CountingGain callback;
    void* address = ICoreRadioReceiverGainCallback::getCPtr(&callback);
    for (auto _ : state) {
        coreradiobackend::ICoreRadioReceiverGainCallback_Execute(address, 1, 0.5f, 3);
    }
    benchmark::DoNotOptimize(callback.sum);
}
BENCHMARK(BM_ClosureCall);

void BM_VirtualCall(benchmark::State& state) {
    CountingGain callback;
    ICoreRadioReceiverGainCallback* base = &callback;
    // Hides from the compiler what base points to; it could otherwise see the CountingGain and
    // call or inline Execute directly, leaving no virtual call to time.
    benchmark::DoNotOptimize(base);
    for (auto _ : state) {
        base->Execute(1, 0.5f, 3);
    }
    benchmark::DoNotOptimize(callback.sum);
}
BENCHMARK(BM_VirtualCall);

class LatencyListener : public veltrix::IDeviceIqListener {
public:
    explicit LatencyListener(const std::vector<Clock::time_point>& sent) : sent_(sent) {}
    void OnDeviceIqReady(std::span<const float> samples) override {
        // The producer writes the block's index into the first sample, and it leads back to the
        // sending time. A float holds whole numbers exactly up to 2^24, far above the 2000 blocks
        // used.
        const auto index = static_cast<size_t>(samples[0]);
        latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent_[index]).count());
        received.fetch_add(1, std::memory_order_relaxed);
    }
    std::vector<double> latenciesUs;
    std::atomic<size_t> received{0};

private:
    // Only a reference, so the vector must outlive the listener and must not be resized while
    // blocks are under way.
    const std::vector<Clock::time_point>& sent_;
};

// A producer thread hands IQ blocks to the adapter as the engine would; this thread runs the Qt
// loop that delivers them.
void BM_SampleBlocksToQtLoop(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench_bridge";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    constexpr uint32_t kComplexSamples = 16384;
    constexpr size_t kBlocks = 2000;

    std::vector<double> latencies;
    uint64_t delivered = 0;
    uint64_t dropped = 0;
    for (auto _ : state) {
        // A new backend for each iteration, so its drop count covers this round alone and can be
        // added to the total below.
        CoreRadioNativeBackendImpl backend(QtUiDispatcher::Factory());
        std::vector<Clock::time_point> sent(kBlocks);
        LatencyListener listener(sent);
        auto token = backend.CreateDeviceIqCallback(&listener);
        // The adapter and the address made from it are borrowed from the token, which has to live
        // until the producer is joined.
        auto* adapter = dynamic_cast<adapters::DeviceIqCallback*>(token.NativeObject.get());
        void* address = adapters::DeviceIqCallback::getCPtr(adapter);
        std::atomic<bool> done{false};
        std::thread producer([&] {
            std::vector<float> block(2 * kComplexSamples, 0.25f);
            for (size_t i = 0; i < kBlocks; ++i) {
                block[0] = static_cast<float>(i);
                // Stamped before the call, because the listener may read this entry on the other
                // thread as soon as the block is posted.
                sent[i] = Clock::now();
                coreradiobackend::ICoreRadioDeviceIqCallback_Execute(address, block.data(),
                                                                     2 * kComplexSamples);
            }
            done.store(true);
        });
        // Dropped blocks never reach the listener, so they count towards the end as well: 1990
        // received and 10 dropped finish a round of 2000. processEvents returns at once when
        // nothing is pending, so this loop spins rather than sleeps.
        while (!done.load() || listener.received.load() + backend.GetDroppedSampleBlocks() < kBlocks) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        producer.join();
        delivered += listener.received.load();
        dropped += backend.GetDroppedSampleBlocks();
        latencies.insert(latencies.end(), listener.latenciesUs.begin(), listener.latenciesUs.end());
    }
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
        // Takes the lower neighbour without interpolating, and needs the sort above: of 6000
        // values, p99 is index 5939.
        return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(p * (latencies.size() - 1))];
    };
    state.counters["blocks_per_s"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["MiB_per_s"] =
        benchmark::Counter(static_cast<double>(delivered) * 2 * kComplexSamples * sizeof(float) / (1 << 20),
                           benchmark::Counter::kIsRate);
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["dropped"] = static_cast<double>(dropped);
}
// The rates are taken over wall time, as the work is spread over two threads. The drop counter is
// a plain total over the three rounds.
BENCHMARK(BM_SampleBlocksToQtLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
