// The waterfall's cost per row: colouring one row into the history and uploading the 32-row tile
// that holds it, against uploading the whole history image; and a full window (a spectrum over
// a waterfall, 1920 x 1080, offscreen with the software scene graph) fed 60 rows a second for
// 10 s: time per frame from synchronisation to the end of rendering (median, p95), GUI-thread
// CPU per second, and rows received against rows drawn.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Spectrum.h"
#include "Waterfall.h"
#include "WaterfallHistory.h"
#include "WaterfallPalette.h"
#include "bench/BenchSupport.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

std::vector<std::vector<float>> Rows(int width) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> level(20, 200);
    std::vector<std::vector<float>> rows(8, std::vector<float>(static_cast<size_t>(width)));
    for (auto& row : rows) {
        for (auto& v : row) {
            v = level(rng);
        }
    }
    return rows;
}

// One row coloured in and its tile uploaded (argument 0), or the whole image uploaded (1).
void BM_WaterfallRowUpload(benchmark::State& state) {
    veltrix::bench::EnsureApplication();
    constexpr int width = 4096;
    constexpr int height = 1000;
    QQuickWindow window;  // the texture factory; never shown
    WaterfallHistory history;
    history.Resize(width, height);
    const WaterfallPaletteTable palette = WaterfallPalette::GetPalette(2);
    const auto rows = Rows(width);
    const bool whole = state.range(0) != 0;
    size_t n = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int tile = history.WriteRow(rows[n++ % rows.size()], palette, 1.05f, 1.0f);
        // What goes to the graphics card: the tile's rows, or every row of the history. The copy
        // stands for the transfer (the software scene graph would otherwise share the image).
        const QImage upload = whole ? history.Image().copy()
                                    : history.Image().copy(0, tile * WaterfallHistory::TileRows, width,
                                                           history.TileHeight(tile));
        std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(upload));
        benchmark::DoNotOptimize(texture.get());
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_ms_per_s_at_60_rows"] = totalMs / static_cast<double>(state.iterations()) * 60;
}
BENCHMARK(BM_WaterfallRowUpload)->ArgName("whole_image")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpectrumOverWaterfallWindow(benchmark::State& state) {
    veltrix::bench::EnsureApplication();
    constexpr int width = 1920;
    constexpr int spectrumHeight = 400;
    constexpr int height = 1080;
    for (auto _ : state) {
        QQuickWindow window;
        window.resize(width, height);
        auto* spectrum = new Spectrum(window.contentItem());
        spectrum->setSize(QSizeF(width, spectrumHeight));
        auto* waterfall = new Waterfall(window.contentItem());
        waterfall->setY(spectrumHeight);
        waterfall->setSize(QSizeF(width, height - spectrumHeight));
        std::vector<double> frameMs;
        QElapsedTimer frameTimer;
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [&] { frameTimer.start(); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [&] { frameMs.push_back(static_cast<double>(frameTimer.nsecsElapsed()) / 1e6); },
            Qt::DirectConnection);
        window.show();

        std::atomic<bool> stop{false};
        std::thread engine([&] {
            std::mt19937 rng(5);
            std::uniform_int_distribution<int> level(20, 120);
            std::vector<uint8_t> row(width);
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                for (auto& v : row) {
                    v = static_cast<uint8_t>(level(rng));
                }
                spectrum->OnBinsReady(row);
                waterfall->OnBinsReady(row);
                next += std::chrono::microseconds(1000000 / 60);
                std::this_thread::sleep_until(next);
            }
        });
        const double cpuStart = ThreadCpuMs();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(veltrix::bench::MeasureSeconds(10.0) * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double cpuMs = ThreadCpuMs() - cpuStart;
        stop = true;
        engine.join();

        state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
        state.counters["frame_p95_ms"] = Percentile(frameMs, 0.95);
        state.counters["gui_cpu_ms_per_s"] = cpuMs / 10.0;
        state.counters["rows_received"] = static_cast<double>(waterfall->RowsReceived());
        state.counters["rows_drawn"] = static_cast<double>(waterfall->RowsDrawn());
    }
}
BENCHMARK(BM_SpectrumOverWaterfallWindow)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
