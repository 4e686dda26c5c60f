// One frame of the spectrum control at 4096 x 400: a row of bins in (averaging, peak hold) and
// the paint of trace and overlays on the cached background. Reports the median and p95 time per
// frame and the CPU time a second of rows at 60 rows/s costs.

#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Spectrum.h"
#include "bench/BenchSupport.h"

namespace {

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

void BM_SpectrumFrame(benchmark::State& state) {
    veltrix::bench::EnsureApplication();
    constexpr int width = 4096;
    constexpr int height = 400;
    Spectrum spectrum;
    spectrum.setSize(QSizeF(width, height));
    spectrum.setPlotSpan(2000000);
    spectrum.setPlotCenterFrequency(100000000);
    spectrum.setPlotFrequency(100300000);
    spectrum.setPlotFillSpectrum(true);
    spectrum.setPlotPeakHoldEnabled(state.range(0) != 0);
    spectrum.setPlotFftSize(16384);

    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(20, 60);
    std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(width));
    for (auto& row : rows) {
        for (auto& v : row) {
            v = static_cast<uint8_t>(noise(rng));
        }
        row[width / 3] = 240;
    }
    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    {
        // The first paint builds the cached background; frames after it draw trace and overlays.
        QPainter painter(&target);
        spectrum.paint(&painter);
    }

    std::vector<double> frameMs;
    size_t n = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        spectrum.OnBinsReady(rows[n++ % rows.size()]);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        spectrum.paint(&painter);
        painter.end();
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(target.constBits());
    }
    const double median = Percentile(frameMs, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = Percentile(frameMs, 0.95);
    state.counters["cpu_ms_per_s_at_60_rows"] = median * 60;
}

BENCHMARK(BM_SpectrumFrame)->ArgName("peak_hold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
