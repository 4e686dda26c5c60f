// One receiver pane alone in a 1920 x 1080 window (side bar hidden) on the real engine, playing a
// recording with the audio paced as by a sound card, the display at the rows a second given as the
// argument (25, 60), for 10 s: the engine's rows a second against the rows a second the waterfall
// drew, scene renders per drawn row, time per frame from synchronisation to the end of rendering
// (median, p95), and CPU per drawn frame and per wall second (the GUI thread's, and the whole
// process's with the engine).
//
// The scene graph is chosen as the program chooses it (VELTRIX_SCENE_GRAPH, else OpenGL unless it
// runs on the CPU, where the software scene graph draws); offscreen it is the software one. The
// benchmark's label names the one in use.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickView>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "Veltrix.Desktop/Program.h"
#include "Veltrix.Shared/Controls/FrameGate.h"
#include "Veltrix/Controllers/RadioDeviceController.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "Veltrix/Views/MainRadioView.h"
#include "bench/BenchSupport.h"
#include "testing/PaneHarness.h"
#include "testing/SignalGenerator.h"
#include "testing/TempHome.h"
#include "testing/WavFiles.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

std::filesystem::path WriteRecording(const std::filesystem::path& path) {
    constexpr double rate = 2'000'000;
    veltrix::testing::SignalGenerator generator(rate);
    generator.AddAm(100'000, 0.3, 1000, 0.6);
    generator.AddAm(-150'000, 0.3 / std::sqrt(10.0), 2000, 0.6);
    generator.AddNoise(-80.0);
    veltrix::testing::IqWavOptions options;
    options.sampleRate = static_cast<uint32_t>(rate);
    options.centreFrequencyHz = 100'000'000;
    veltrix::testing::IqWavWriter writer(path.string(), options);
    std::vector<complex_t> block(static_cast<size_t>(rate / 10));
    for (int i = 0; i < 120; ++i) {
        generator.Generate(block.data(), block.size());
        writer.Write(std::span<const complex_t>(block));
    }
    writer.Close();
    return path;
}

const char* SceneGraphName(QQuickWindow& window) {
    switch (window.rendererInterface()->graphicsApi()) {
        case QSGRendererInterface::Software:
            return "software";
        case QSGRendererInterface::OpenGL:
            return "opengl";
        default:
            return "other";
    }
}

void BM_PaneFrames(benchmark::State& state) {
    veltrix::bench::EnsureApplication();
    // Once, before the first window: later calls would find the scene graph in use.
    static const bool chosen = (Program::ChooseSceneGraph(), true);
    (void)chosen;
    veltrix::testing::TempHome home;
    home.RouteAlsaToPacedWavFile({.sampleRate = 48000, .channels = 2});
    const auto recording = WriteRecording(home.File("two-carriers.wav"));
    for (auto _ : state) {
        veltrix::testing::PaneHarness harness(QSize(1920, 1080));
        harness.Pane().SetSidebarIsVisible(false);
        harness.PlayThroughThePicker(recording.string());
        harness.Pane().SetDisplayFftRate(static_cast<int>(state.range(0)));

        QQuickView& window = harness.Window();
        state.SetLabel(SceneGraphName(window));
        std::mutex framesMutex;
        std::vector<double> frameMs;
        QElapsedTimer frameTimer;
        auto sync = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window, [&] { frameTimer.start(); },
            Qt::DirectConnection);
        auto rendered = QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [&] {
                std::lock_guard lock(framesMutex);
                frameMs.push_back(static_cast<double>(frameTimer.nsecsElapsed()) / 1e6);
            },
            Qt::DirectConnection);
        std::atomic<uint64_t> received{0};
        const auto token =
            harness.Path().OnMainFftAvailable().Subscribe([&](std::span<const uint8_t>) { ++received; });
        const uint64_t drawnBefore = harness.View().WaterfallRowsDrawn();
        const FrameGate& gate = FrameGate::Of(window);
        const uint64_t heldBefore = gate.Held();

        const double seconds = veltrix::bench::MeasureSeconds(10.0);
        const auto audioStart = home.ReadAlsaWav().frames;
        const double cpuStart = ThreadCpuMs();
        const double processStart = ProcessCpuMs();
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double cpuMs = ThreadCpuMs() - cpuStart;
        const double processMs = ProcessCpuMs() - processStart;
        // The recording's time that played: the paced sound card takes audio at real time only
        // while the machine keeps up.
        const double audioSeconds = static_cast<double>(home.ReadAlsaWav().frames - audioStart) / 48000.0;

        harness.Path().OnMainFftAvailable().Unsubscribe(token);
        QObject::disconnect(sync);
        QObject::disconnect(rendered);
        std::lock_guard lock(framesMutex);
        state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
        state.counters["frame_p95_ms"] = Percentile(frameMs, 0.95);
        state.counters["frames"] = static_cast<double>(frameMs.size());
        const auto drawn = static_cast<double>(harness.View().WaterfallRowsDrawn() - drawnBefore);
        const auto frames = static_cast<double>(std::max<size_t>(frameMs.size(), 1));
        state.counters["gui_cpu_ms_per_s"] = cpuMs / seconds;
        state.counters["process_cpu_ms_per_s"] = processMs / seconds;
        state.counters["gui_cpu_ms_per_frame"] = cpuMs / frames;
        state.counters["process_cpu_ms_per_frame"] = processMs / frames;
        state.counters["rows_received_per_s"] = static_cast<double>(received.load()) / seconds;
        state.counters["rows_drawn_per_s"] = drawn / seconds;
        // At most one while rows come: every other redraw joins a row's frame.
        state.counters["renders_per_row"] = drawn > 0 ? static_cast<double>(frameMs.size()) / drawn : 0.0;
        state.counters["redraws_held_per_s"] = static_cast<double>(gate.Held() - heldBefore) / seconds;
        state.counters["audio_s_per_s"] = audioSeconds / seconds;
        state.counters["rows_received_per_audio_s"] =
            audioSeconds > 0 ? static_cast<double>(received.load()) / audioSeconds : 0.0;
    }
}
BENCHMARK(BM_PaneFrames)->Arg(25)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
