/*
 * Tests the waterfall from the incoming row to the pixel on screen, and from pointer input to the
 * request it raises. WaterfallWindow hands rows over on a second thread, then runs the event loop
 * until a frame has shown them; the grab tests compare the window's pixels with palette entries.
 * The input tests send mouse and wheel events and read the signals, or drive WaterfallInteraction
 * directly with a recorder in place of the control. Tuning and bandwidth signals are proposals:
 * the tests do not write them back, so later steps start again from the values first set.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Waterfall.h"
#include "WaterfallPalette.h"
#include "testing/WaitUntil.h"

namespace {

// A shown window with one waterfall, fed from another thread as the engine would, one frame at
// a time. The grab checks look at the history alone: the pointer left over from an earlier test
// would otherwise bring up the pointer overlays.
class WaterfallWindow {
public:
    // A windowHeight of 0 makes the window as high as the waterfall.
    WaterfallWindow(int width, int height, int windowHeight = 0, bool hover = false) {
        _window.setColor(Qt::black);
        _window.resize(width, windowHeight > 0 ? windowHeight : height);
        waterfall = new Waterfall(_window.contentItem());
        waterfall->setSize(QSizeF(width, height));
        waterfall->setAcceptHoverEvents(hover);
        // Connected before show() so that the first frames count too. The lambda has no receiver
        // object and runs on the thread that emits the signal, which can be the render thread,
        // hence the atomic counter.
        QObject::connect(&_window, &QQuickWindow::frameSwapped, [this] { ++_frames; });
        _window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&_window));
    }

    QQuickWindow& window() { return _window; }

    // Hands the rows over on a thread of their own, then waits for the frame that draws them (or,
    // for a row that cannot be drawn, for a frame after it).
    void Feed(const std::vector<std::vector<uint8_t>>& rows, bool drawable = true) {
        // Both counts are read before the thread starts; read later, they could already include
        // the new row's frame, and the wait would look for one that never comes.
        const uint64_t drawnBefore = waterfall->RowsDrawn();
        const int framesBefore = _frames.load();
        std::thread engine([&] {
            for (const auto& row : rows) {
                waterfall->OnBinsReady(row);
            }
        });
        // Joining first means all rows are handed over, and the references the thread holds are
        // done with, before this thread handles events again.
        engine.join();
        if (drawable) {
            // This is met as soon as one row of the batch is drawn and a frame is swapped. A
            // caller that needs the whole batch on screen waits for its exact RowsDrawn() count
            // afterwards.
            WaitFor([&] { return waterfall->RowsDrawn() > drawnBefore && _frames.load() > framesBefore; });
        } else {
            // RowsDrawn() does not move for such a row, so waiting on it would run into the time
            // limit.
            WaitFrame(framesBefore);
        }
    }
    void Feed(const std::vector<uint8_t>& row, bool drawable = true) {
        Feed(std::vector<std::vector<uint8_t>>{row}, drawable);
    }

    // Takes a count read earlier, so a frame swapped between that reading and this call is not
    // missed.
    void WaitFrame(int before) {
        WaitFor([&] { return _frames.load() > before; });
    }

    template <typename Condition>
    void WaitFor(Condition condition) {
        const bool met = veltrix::testing::WaitUntil(
            [&] {
                // The test runs on the GUI thread, so queued redraws are delivered only if the
                // wait itself handles events.
                QCoreApplication::processEvents();
                return condition();
            },
            std::chrono::seconds(30));
        // A timeout marks the test as failed but does not end it; the checks after it still run.
        EXPECT_TRUE(met);
    }
    int Frames() const { return _frames.load(); }

    // RGB32 pixels read back with full alpha, as qRgb() builds them, so the two can be compared
    // directly.
    QImage Grab() { return _window.grabWindow().convertToFormat(QImage::Format_RGB32); }

    Waterfall* waterfall = nullptr;

private:
    QQuickWindow _window;
    std::atomic<int> _frames{0};
};

std::vector<uint8_t> Flat(int width, uint8_t value) {
    return std::vector<uint8_t>(static_cast<size_t>(width), value);
}

// Every row drawn as it comes (no averaging) with level v in palette entry v, of a palette whose
// neighbouring entries differ.
WaterfallPaletteTable PlainColours(Waterfall& waterfall) {
    const WaterfallPaletteTable palette = WaterfallPalette::GetPalette(4);
    waterfall.SetPaletteGradient(palette);
    waterfall.setPlotAveraging(0);
    // 50 is neutral for both settings: contrast scales by 50 / 50 = 1 and gain adds 50 - 50 = 0,
    // so level 100 takes entry 100.
    waterfall.setPlotContrast(50);
    waterfall.setPlotGain(50);
    return palette;
}

QRgb Colour(const WaterfallPaletteTable& palette, int index) {
    // Entries hold red in the lowest byte, QRgb holds blue there. Entry 43 of palette 4 is
    // 0xFFFF0600 and becomes red 0, green 6, blue 255. The entry's alpha is dropped.
    const uint32_t entry = palette[static_cast<size_t>(index)];
    return qRgb(entry & 0xFF, entry >> 8 & 0xFF, entry >> 16 & 0xFF);
}

}  // namespace

TEST(WaterfallGrab, TheNewestRowIsOnTopInItsPaletteColour) {
    WaterfallWindow w(400, 300);
    Waterfall& waterfall = *w.waterfall;
    const WaterfallPaletteTable palette = WaterfallPalette::GetPalette(4);
    waterfall.SetPaletteGradient(palette);
    waterfall.setPlotAveraging(0);
    waterfall.setPlotContrast(53);  // x 1.06
    waterfall.setPlotGain(52);      // + 2
    const auto index = [](uint8_t v) {
        // Must be computed in float and cut off, not rounded: 10 gives 12.6 and so entry 12, and
        // 200 ends just below 214, because 1.06 has no exact float, and gives entry 213.
        return static_cast<int>(static_cast<float>(v) * (53 / 50.0f) + 2.0f);
    };
    for (const uint8_t v : {10, 100, 200}) {
        w.Feed(Flat(400, v));
    }
    const QImage image = w.Grab();
    // The first and last columns are included to show that the row reaches both edges.
    for (const int x : {0, 123, 399}) {
        EXPECT_EQ(image.pixel(x, 0), Colour(palette, index(200)));
        EXPECT_EQ(image.pixel(x, 1), Colour(palette, index(100)));
        EXPECT_EQ(image.pixel(x, 2), Colour(palette, index(10)));
    }
}

TEST(WaterfallGrab, FortyRowsReadBackNewestFirstAcrossATileBoundary) {
    WaterfallWindow w(400, 300);
    Waterfall& waterfall = *w.waterfall;
    const WaterfallPaletteTable palette = PlainColours(waterfall);
    for (int k = 0; k < 40; ++k) {
        // Levels run from 5 to 239, so they fit a byte without wrapping and no two rows share one.
        w.Feed(Flat(400, static_cast<uint8_t>(5 + 6 * k)));
    }
    const QImage image = w.Grab();
    for (int line = 0; line < 40; ++line) {
        ASSERT_EQ(image.pixel(50, line), Colour(palette, 5 + 6 * (39 - line))) << "line " << line;
    }
}

// Rows that come faster than frames each get their line (the waterfall moves at the engine's row
// rate, not the screen's); a row of the wrong length gets none.
TEST(WaterfallGrab, RowsBetweenTwoFramesDrawALineEachAndAWrongLengthNone) {
    WaterfallWindow w(400, 300);
    Waterfall& waterfall = *w.waterfall;
    const WaterfallPaletteTable palette = PlainColours(waterfall);
    w.Feed(Flat(400, 30));
    std::vector<std::vector<uint8_t>> burst;
    for (int k = 0; k < 10; ++k) {
        burst.push_back(Flat(400, static_cast<uint8_t>(100 + 10 * k)));
    }
    w.Feed(burst);
    // Feed may return after the first rows of the burst; the grab needs all 1 + 10 of them.
    w.WaitFor([&] { return waterfall.RowsDrawn() == 11u; });
    EXPECT_EQ(waterfall.RowsDrawn(), 11u);
    QImage image = w.Grab();
    for (int line = 0; line < 10; ++line) {
        EXPECT_EQ(image.pixel(10, line), Colour(palette, 190 - 10 * line)) << "line " << line;
    }
    EXPECT_EQ(image.pixel(10, 10), Colour(palette, 30)) << "the row before the burst";

    const int drawY = waterfall.History().CurrentDrawY();
    // One value short of the 400 columns: the row counts as received, 1 + 10 + 1 = 12, but neither
    // moves the write position nor covers the newest line.
    w.Feed(Flat(399, 250), false);
    image = w.Grab();
    EXPECT_EQ(waterfall.History().CurrentDrawY(), drawY);
    EXPECT_EQ(image.pixel(10, 0), Colour(palette, 190));
    EXPECT_EQ(waterfall.RowsReceived(), 12u);
    EXPECT_EQ(waterfall.RowsDrawn(), 11u);

    // More rows than a frame keeps: the newest are drawn, the oldest give way.
    burst.clear();
    for (int k = 0; k < static_cast<int>(Waterfall::MaxRowsPerFrame) + 20; ++k) {
        burst.push_back(Flat(400, static_cast<uint8_t>(k % 200)));
    }
    // The count below takes the whole burst to be waiting for one frame: Feed handles no events
    // until its thread has handed over the last row. The 20 rows above the limit are then not
    // drawn.
    w.Feed(burst);
    // Waiting with >= lets a count that is too high reach the equality check instead of timing out
    // here.
    w.WaitFor([&] { return waterfall.RowsDrawn() >= 11u + Waterfall::MaxRowsPerFrame; });
    EXPECT_EQ(waterfall.RowsDrawn(), 11u + Waterfall::MaxRowsPerFrame);
    EXPECT_EQ(waterfall.RowsDrawn(), 11u + Waterfall::MaxRowsPerFrame);
}

TEST(WaterfallGrab, ResizingKeepsTheHistoryRescaled) {
    WaterfallWindow w(400, 300);
    Waterfall& waterfall = *w.waterfall;
    PlainColours(waterfall);
    for (int k = 0; k < 40; ++k) {
        w.Feed(Flat(400, static_cast<uint8_t>(5 + 6 * k)));
    }
    const QImage before = w.Grab();
    const int drawY = waterfall.History().CurrentDrawY();

    w.window().resize(800, 600);
    // This fixture does not tie the waterfall's size to the window's, so both are set.
    waterfall.setSize(QSizeF(800, 600));
    const int frames = w.Frames();
    w.WaitFrame(frames);
    const QImage after = w.Grab();
    ASSERT_EQ(waterfall.History().Height(), 600);
    // The height doubles from 300 to 600, and the position with it.
    EXPECT_EQ(waterfall.History().CurrentDrawY(), 2 * drawY) << "the write position keeps its proportion";
    for (int line = 0; line < 38; ++line) {
        ASSERT_EQ(after.pixel(100, 2 * line + 1), before.pixel(50, line)) << "line " << line;
    }
}

TEST(WaterfallInput, PointerAndWheelTuneAndNothingGoesBelowZero) {
    // 1000 Hz over 400 px around 1000 Hz: the frequency of column x is 2.5 (x - 200) + 1000.
    WaterfallWindow w(400, 300, 320, true);
    Waterfall& waterfall = *w.waterfall;
    waterfall.setPlotSpan(1000);
    waterfall.setPlotCenterFrequency(1000);
    waterfall.setPlotFrequency(1300);  // column 320
    waterfall.setPlotFilterBandwidth(40);
    waterfall.setPlotFilterType(static_cast<int>(SpectrumFilter::USB));  // columns 320 to 336
    QSignalSpy tuned(&waterfall, &Waterfall::OnFrequencyChanged);
    QSignalSpy widened(&waterfall, &Waterfall::OnBandwidthChanged);
    QSignalSpy centred(&waterfall, &Waterfall::OnCenterFrequencyChanged);

    QTest::mousePress(&w.window(), Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(&w.window(), QPoint(150, 60));
    QTest::mouseRelease(&w.window(), Qt::LeftButton, {}, QPoint(150, 60));
    ASSERT_EQ(tuned.count(), 1);
    // 2.5 * (100 - 200) + 1000 = 750; the release at column 150 would have given 875.
    EXPECT_EQ(tuned.at(0).at(0).value<qint64>(), 750) << "the column of the press";

    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent straight to the item, so the window's own event delivery plays no part.
        QCoreApplication::sendEvent(&waterfall, &event);
    };
    wheel(120);
    wheel(-120);
    waterfall.setPlotStepEnabled(false);
    wheel(120);
    // Each notch counts from 1300, which the earlier proposals left unchanged: 100 Hz up, 100 Hz
    // down, then 1 Hz up with the step switched off.
    EXPECT_EQ(tuned.at(1).at(0).value<qint64>(), 1400);
    EXPECT_EQ(tuned.at(2).at(0).value<qint64>(), 1200);
    EXPECT_EQ(tuned.at(3).at(0).value<qint64>(), 1301);

    // The right edge's grab zone starts at the edge (column 336); dragging far left stops at 0.
    QTest::mousePress(&w.window(), Qt::LeftButton, {}, QPoint(338, 50));
    QTest::mouseMove(&w.window(), QPoint(300, 50));
    // From the press at 338 this is 328 px, or 820 Hz, far more than the 40 Hz the filter is wide.
    QTest::mouseMove(&w.window(), QPoint(10, 50));
    QTest::mouseRelease(&w.window(), Qt::LeftButton, {}, QPoint(10, 50));
    // The number of proposals made on the way is left open; the last one has to be 0.
    ASSERT_GE(widened.count(), 1);
    EXPECT_EQ(widened.last().at(0).toInt(), 0);
}

TEST(WaterfallInput, TouchButtonsTuneByTenHertzAndNeverProposeANegativeBandwidth) {
    WaterfallWindow w(400, 300);
    Waterfall& waterfall = *w.waterfall;
    waterfall.setPlotFrequency(5000);
    waterfall.setPlotFilterBandwidth(50);
    waterfall.setPlotEnableTouchControls(true);
    waterfall.setPlotStepEnabled(false);
    QSignalSpy tuned(&waterfall, &Waterfall::OnFrequencyChanged);
    QSignalSpy widened(&waterfall, &Waterfall::OnBandwidthChanged);
    QSignalSpy zoomIn(&waterfall, &Waterfall::OnZoomIn);
    // Buttons 100 px wide, 150 high: tune in the top corners, bandwidth below them, zoom inside.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(380, 20));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(20, 200));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(380, 200));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(250, 200));
    ASSERT_EQ(tuned.count(), 2);
    EXPECT_EQ(tuned.at(0).at(0).value<qint64>(), 4990);
    // 5000 + 10, not 4990 + 10, as the first click's proposal was not written back. The bandwidth
    // clicks likewise both start from 50.
    EXPECT_EQ(tuned.at(1).at(0).value<qint64>(), 5010);
    ASSERT_EQ(widened.count(), 2);
    EXPECT_EQ(widened.at(0).at(0).toInt(), 0) << "50 - 100 stops at 0";
    EXPECT_EQ(widened.at(1).at(0).toInt(), 150);
    EXPECT_EQ(zoomIn.count(), 1);
}

namespace {

// Stands in for the control so that the interaction logic can be tested without a window. It keeps
// frequency, bandwidth and centre requests in the order they arrive and ignores the rest.
struct RecordedRequests final : WaterfallRequests {
    void FrequencyChanged(int64_t f) override { frequencies.push_back(f); }
    void BandwidthChanged(int32_t bw) override { bandwidths.push_back(bw); }
    void CenterFrequencyChanged(int64_t f) override { centres.push_back(f); }
    void ZoomOut() override {}
    void ZoomIn() override {}
    void Redraw() override {}
    void CursorChanged(SpectrumCursor) override {}
    std::vector<int64_t> frequencies;
    std::vector<int32_t> bandwidths;
    std::vector<int64_t> centres;
};

}  // namespace

TEST(WaterfallInput, ACentreDragFromTheBottomRowNeverProposesANegativeCentre) {
    SpectrumView view;
    view.width = 400;
    view.height = 300;
    view.span = 4000;  // 10 Hz per pixel
    view.SetCenterFrequency(1000);
    view.filterBandwidth = 10;
    RecordedRequests requests;
    WaterfallInteraction input(view, requests);
    // With y equal to the height, the press starts a drag of the centre; presses higher up, as in
    // the tests above, tune instead.
    input.PointerPressed(150, 300);
    // 20 px to the left at 10 Hz each raise the centre from 1000 to 1200.
    input.PointerMoved(130, 300, true);
    // Column 440 is past the right edge, yet the drag goes on. It is 290 px right of the press, or
    // 2900 Hz down, which would put the centre below zero, so 0 is proposed.
    input.PointerMoved(440, 300, true);
    input.PointerReleased();
    EXPECT_EQ(requests.centres, (std::vector<int64_t>{1200, 0}));
    EXPECT_TRUE(requests.frequencies.empty());
}
