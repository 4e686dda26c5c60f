// The aux display row's road from the display router to the pane's controls: the router passes
// the selected source's row to the "Aux SP" model, which hands it to its view's handler (here a
// stand-in for the controls' OnBinsReady that only reads the row). 4096 bins a row, as at
// 60 rows/s. Reports the CPU time per row and the allocations per row (expected 0: the row is
// relayed as it came, without a copy).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "testing/ModulePaneHost.h"

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void BM_AuxRowRelay(benchmark::State& state) {
    module_pane_host::Host host;
    host.router.RegisterSource(PrimarySourceName, &host.primary);
    AuxSpectrumViewModel model;
    model.SetModuleController(&host.moduleController);
    uint64_t seen = 0;
    // The view's handler with the controls stubbed: the row is read where it lies.
    const auto token = model.OnAuxFftAvailable().Subscribe(
        [&seen](std::span<const uint8_t> row) { seen += row.front() + row.back(); });
    std::vector<uint8_t> row(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < row.size(); ++i) {
        row[i] = static_cast<uint8_t>(i * 7);
    }
    // The first row settles the handlers' bookkeeping.
    host.router.AuxSpectrumBinsReady(&host.primary, row);
    allocations = 0;
    countingAllocations = true;
    for (auto _ : state) {
        host.router.AuxSpectrumBinsReady(&host.primary, row);
    }
    countingAllocations = false;
    benchmark::DoNotOptimize(seen);
    model.OnAuxFftAvailable().Unsubscribe(token);
    const auto rows = static_cast<double>(state.iterations());
    state.counters["allocations_per_row"] = static_cast<double>(allocations.load()) / rows;
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
    // The CPU time a second of rows at 60 rows/s costs.
    state.counters["cpu_per_second_at_60_rows_per_s"] =
        benchmark::Counter(rows / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AuxRowRelay)->Arg(4096)->MeasureProcessCPUTime();

}  // namespace
