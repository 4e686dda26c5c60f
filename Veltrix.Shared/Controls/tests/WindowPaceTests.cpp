#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickPaintedItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FrameGate.h"
#include "SMeterBar.h"
#include "Spectrum.h"
#include "Waterfall.h"
#include "WaterfallPalette.h"
#include "testing/WaitUntil.h"

namespace window_pace {

// Counts its paints: a read-out of the window that asks for redraws of its own.
class PaintCounter final : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    void paint(QPainter* painter) override {
        painter->fillRect(boundingRect(), Qt::darkGray);
        ++paints;
    }
    std::atomic<int> paints{0};
};

// A receiver pane's displays in one shown window: a spectrum over a waterfall, a level meter and
// a read-out beside them, all fed and driven as the program drives them.
class PaneWindow {
public:
    static constexpr int Width = 400;

    PaneWindow() {
        _window.setColor(Qt::black);
        _window.resize(Width + 60, 300);
        spectrum = new Spectrum(_window.contentItem());
        spectrum->setSize(QSizeF(Width, 140));
        waterfall = new Waterfall(_window.contentItem());
        waterfall->setY(140);
        waterfall->setSize(QSizeF(Width, 160));
        waterfall->setPlotAveraging(0);
        meter = new SMeterBar(_window.contentItem());
        meter->setX(Width);
        meter->setSize(QSizeF(60, 20));
        readout = new PaintCounter(_window.contentItem());
        readout->setPosition(QPointF(Width, 40));
        readout->setSize(QSizeF(60, 20));
        tool = new Spectrum(_window.contentItem());
        tool->setPosition(QPointF(Width, 80));
        tool->setSize(QSizeF(60, 100));
        QObject::connect(&_window, &QQuickWindow::frameSwapped, [this] { ++_frames; });
        _window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&_window));
    }

    QQuickWindow& window() { return _window; }
    int Frames() const { return _frames.load(); }

    // One display row for both displays, handed over on a thread of its own as the engine does.
    void Row(uint8_t level) {
        const std::vector<uint8_t> row(Width, level);
        std::thread engine([&] {
            spectrum->OnBinsReady(row);
            waterfall->OnBinsReady(row);
        });
        engine.join();
    }

    // A row of a tool pane's display beside the pane, at the pane's rate but in between.
    void ToolRow(uint8_t level) {
        const std::vector<uint8_t> row(60, level);
        std::thread engine([&] { tool->OnBinsReady(row); });
        engine.join();
    }

    template <typename Condition>
    bool WaitFor(Condition condition) {
        return veltrix::testing::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return condition();
            },
            std::chrono::seconds(30));
    }

    Spectrum* spectrum = nullptr;
    Waterfall* waterfall = nullptr;
    SMeterBar* meter = nullptr;
    PaintCounter* readout = nullptr;
    Spectrum* tool = nullptr;

private:
    QQuickWindow _window;
    std::atomic<int> _frames{0};
};

}  // namespace window_pace

using window_pace::PaneWindow;

// Between two rows the level meter ticks, a read-out changes, the pointer moves over the spectrum
// and a tool pane's display brings a row of its own; none of it draws a frame of its own, it all
// shows in the next row's frame, and every row is drawn.
TEST(WindowPaceGrab, OneFramePerRowWhateverElseAsksToRedraw) {
    PaneWindow w;
    w.Row(10);
    ASSERT_TRUE(w.WaitFor([&] { return w.waterfall->RowsDrawn() == 1; }));
    FrameGate& gate = FrameGate::Of(w.window());
    // Only rows let frames through here, however slowly the machine runs.
    gate.SetHoldMs(10 * 60 * 1000);
    w.meter->setStarted(true);

    constexpr int rows = 30;
    const int framesBefore = w.Frames();
    const uint64_t passedBefore = gate.Passed();
    for (int k = 0; k < rows; ++k) {
        const uint64_t held = gate.Held();
        const int paints = w.readout->paints.load();
        w.meter->setSMeterValue(static_cast<float>(k % 2 == 0 ? 40 : 10));
        w.meter->Timer_Tick();
        w.readout->update();
        QTest::mouseMove(&w.window(), QPoint(20 + 10 * k, 60));
        w.ToolRow(static_cast<uint8_t>(100 + k));
        ASSERT_TRUE(w.WaitFor([&] { return gate.Held() > held; })) << "row " << k;
        EXPECT_EQ(w.readout->paints.load(), paints) << "the read-out drew before the row came, row " << k;

        const int frames = w.Frames();
        w.Row(static_cast<uint8_t>(20 + 5 * k));
        ASSERT_TRUE(w.WaitFor([&] {
            return w.waterfall->RowsDrawn() == static_cast<uint64_t>(k + 2) && w.Frames() > frames &&
                   w.readout->paints.load() > paints;
        })) << "row "
            << k;
    }
    // Update requests that reached the scene graph, and frames: where the render thread draws,
    // the swap of the frame before the first row may still have been on its way.
    EXPECT_LE(gate.Passed() - passedBefore, static_cast<uint64_t>(rows)) << "redraws for " << rows << " rows";
    EXPECT_LE(w.Frames() - framesBefore, rows + 1) << "frames for " << rows << " rows";
    EXPECT_EQ(w.waterfall->RowsDropped(), 0u);

    // The pointer's last place shows: the spectrum's tracking line at its column, nothing bright
    // left of it.
    const QImage image = w.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    const int cursorX = 20 + 10 * (rows - 1);
    const auto bright = [&](int x) {
        const QRgb p = image.pixel(x, 20);
        return qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150;
    };
    EXPECT_TRUE(bright(cursorX - 1) || bright(cursorX) || bright(cursorX + 1));
    EXPECT_FALSE(bright(cursorX - 15));
}

// Without rows a redraw draws at once; after the last row a held one waits no longer than the
// hold.
TEST(WindowPaceGrab, RedrawsPassWithoutRowsAndAHeldOneDrawsWhenRowsStop) {
    PaneWindow w;
    const int paints = w.readout->paints.load();
    w.readout->update();
    ASSERT_TRUE(w.WaitFor([&] { return w.readout->paints.load() > paints; }));

    w.Row(100);
    ASSERT_TRUE(w.WaitFor([&] { return w.waterfall->RowsDrawn() == 1; }));
    FrameGate& gate = FrameGate::Of(w.window());
    const uint64_t passed = gate.Passed();
    const int paintsAfterRow = w.readout->paints.load();
    w.readout->update();
    ASSERT_TRUE(w.WaitFor([&] { return w.readout->paints.load() > paintsAfterRow; }));
    EXPECT_GT(gate.Passed(), passed);
}

// The ring of rows wraps (more rows than the waterfall is high, some several to a frame): the
// screen still shows the newest row on top and every older one below it in order, with no seam
// at the wrap, both where the wrap falls inside a tile and at the ring's end.
TEST(WaterfallGrab, RowsReadBackNewestFirstAcrossTheRingsWrap) {
    constexpr int width = 200;
    constexpr int height = 90;  // not a whole number of tiles
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(width, height);
    auto* waterfall = new Waterfall(window.contentItem());
    waterfall->setSize(QSizeF(width, height));
    waterfall->setAcceptHoverEvents(false);
    const WaterfallPaletteTable palette = WaterfallPalette::GetPalette(4);
    waterfall->SetPaletteGradient(palette);
    waterfall->setPlotAveraging(0);
    waterfall->setPlotContrast(50);
    waterfall->setPlotGain(50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto level = [](int k) { return static_cast<uint8_t>((7 * k) % 251); };
    const auto colour = [&](int k) {
        const uint32_t entry = palette[level(k)];
        return qRgb(entry & 0xFF, entry >> 8 & 0xFF, entry >> 16 & 0xFF);
    };
    const auto wait = [&](uint64_t drawn) {
        return veltrix::testing::WaitUntil(
            [&] {
                QCoreApplication::processEvents();
                return waterfall->RowsDrawn() == drawn;
            },
            std::chrono::seconds(30));
    };

    int fed = 0;
    // Checked once the ring has wrapped once, in the middle of a tile, and twice.
    for (const int total : {height + 17, 2 * height + 3, 3 * height}) {
        while (fed < total) {
            // One to three rows a frame: a frame may write across a tile edge and the wrap.
            const int burst = std::min(1 + fed % 3, total - fed);
            std::thread engine([&] {
                for (int i = 0; i < burst; ++i) {
                    const std::vector<uint8_t> row(width, level(fed + i));
                    waterfall->OnBinsReady(row);
                }
            });
            engine.join();
            fed += burst;
            ASSERT_TRUE(wait(static_cast<uint64_t>(fed))) << fed << " rows";
        }
        const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        for (int line = 0; line < height; ++line) {
            for (const int x : {0, width / 2, width - 1}) {
                ASSERT_EQ(image.pixel(x, line), colour(fed - 1 - line))
                    << "line " << line << ", column " << x << " after " << fed << " rows";
            }
        }
    }
}
