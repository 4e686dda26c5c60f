#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtQuick/QQuickWindow>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "SpectrumWindow.h"
#include "testing/WaitUntil.h"

// Rows arrive on the engine's thread while the window draws and changes size; the sanitizers
// watch the bins' hand-over between the threads.
TEST(SpectrumThreads, RowsFromAnotherThreadWhileTheWindowRendersAndResizes) {
    SpectrumWindow w(1000, 400);
    Spectrum& spectrum = *w.spectrum;
    spectrum.setPlotCenterFrequency(100000000);
    spectrum.setPlotFrequency(100300000);
    std::atomic<int> framesSwapped{0};
    QObject::connect(&w.window(), &QQuickWindow::frameSwapped, [&] { ++framesSwapped; });

    std::atomic<bool> stop{false};
    std::atomic<int> rowsSent{0};
    std::thread producer([&] {
        // 200 rows a second, the length changing now and then as the engine's width follows the
        // control's.
        const auto period = std::chrono::milliseconds(5);
        auto next = std::chrono::steady_clock::now();
        for (int n = 0; !stop.load(); ++n) {
            const size_t width = (n / 50) % 2 == 0 ? 1000 : 800;
            std::vector<uint8_t> row(width);
            for (size_t i = 0; i < width; ++i) {
                row[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(n)) % 200);
            }
            spectrum.OnBinsReady(row);
            ++rowsSent;
            next += period;
            std::this_thread::sleep_until(next);  // the engine's row rate, not a wait for a state
        }
    });

    for (int step = 0; step < 40; ++step) {
        w.window().resize(600 + (step % 7) * 100, 200 + (step % 3) * 100);
        if (step == 10) {
            spectrum.setPlotPeakHoldEnabled(true);
        }
        if (step == 20) {
            spectrum.setPlotPeakHoldEnabled(false);
            spectrum.setPlotPeakDetection(true);
        }
        const int before = framesSwapped.load();
        const bool drawn = veltrix::testing::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return framesSwapped.load() > before;
            },
            std::chrono::seconds(30));
        ASSERT_TRUE(drawn) << "step " << step;
    }
    stop = true;
    producer.join();
    EXPECT_GT(rowsSent.load(), 0);
    EXPECT_EQ(spectrum.width(), w.window().width());
}
