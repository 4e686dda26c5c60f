/*
 * Checks an S-meter bar's smoothing and its drawn colours. The smoothing is stepped by calling the
 * tick directly, so no elapsed time enters the expected values. The pixel tests first settle the
 * drawn level, then grab a shown window and probe single pixels whose positions are worked out
 * from the bar's own scale.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include "SMeterBar.h"

namespace {

// A shown window with one S-meter bar filling it, for pixel probes.
struct SMeterWindow {
    // The black background is what the pixel tests rely on as "nothing drawn". A grab needs a
    // window that is really up, hence the wait for exposure.
    SMeterWindow(int width, int height) {
        window.setColor(Qt::black);
        window.resize(width, height);
        bar = new SMeterBar(window.contentItem());
        bar->setSize(QSizeF(width, height));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QImage Grab() { return window.grabWindow().convertToFormat(QImage::Format_RGB32); }

    QQuickWindow window;
    SMeterBar* bar = nullptr;
};

// Sets the level and ticks until the drawn level has settled on it.
void Settle(SMeterBar& bar, float level) {
    bar.setSMeterValue(level);
    // A fall is the slow direction: after 400 ticks 0.9^400 of the distance is left, far below a
    // pixel.
    for (int i = 0; i < 400; ++i) {
        bar.Timer_Tick();
    }
}

}  // namespace

TEST(SMeterBar, ARiseIsFollowedQuicklyAndAFallSlowly) {
    SMeterBar bar;
    EXPECT_EQ(bar.DrawValue(), 0.0f);
    bar.setSMeterValue(-5);
    bar.Timer_Tick();
    EXPECT_NEAR(bar.DrawValue(), -0.5f, 1e-5f) << "a fall covers 0.1 of the distance per tick";
    Settle(bar, -5);
    bar.setSMeterValue(-1);
    bar.Timer_Tick();
    EXPECT_NEAR(bar.DrawValue(), -5 + 0.65f * 4, 0.01f);
    bar.Timer_Tick();
    // Each rising tick leaves 0.35 of the distance, so two leave 0.1225 and cover about 0.88.
    EXPECT_NEAR((bar.DrawValue() + 5) / 4, 0.88f, 0.01f) << "two ticks after a jump";

    bar.setStarted(true);
    EXPECT_TRUE(bar.started());
    bar.setStarted(false);
}

TEST(SMeterBar, GrabGreenUpToTenPixelsPastS9AndRedBeyond) {
    constexpr int width = 248;  // 2 px per unit
    SMeterWindow w(width, 60);
    SMeterBar& bar = *w.bar;
    // Here unit is 228 / 114 = 2 px and s9 is 10 + 54 * 2 = 118. The Settle levels invert the fill
    // end 10 + (114 + 20 * level) * unit: level -2.8 ends it at 126, -2.25 at 148.
    const double unit = (width - 20) / 114.0;
    const double s9 = 10 + 54 * unit;
    const int row = static_cast<int>(60 * 0.5 - 7.5 - 7) + 1;  // just below the bar's top edge
    const auto isGreen = [](QRgb c) { return qGreen(c) > 120 && qRed(c) < 40; };
    const auto isRed = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 40; };

    // Fill ends 8 px past S9: all green.
    Settle(bar, static_cast<float>(((s9 - 10 + 8) / unit - 114) / 20));
    QImage image = w.Grab();
    EXPECT_TRUE(isGreen(image.pixel(static_cast<int>(s9) + 4, row)));
    EXPECT_TRUE(isGreen(image.pixel(static_cast<int>(s9) - 20, row)));
    EXPECT_FALSE(isRed(image.pixel(static_cast<int>(s9) + 4, row)));

    // Fill ends 30 px past S9: red from S9 on.
    Settle(bar, static_cast<float>(((s9 - 10 + 30) / unit - 114) / 20));
    image = w.Grab();
    EXPECT_TRUE(isGreen(image.pixel(static_cast<int>(s9) - 20, row)));
    EXPECT_TRUE(isRed(image.pixel(static_cast<int>(s9) + 15, row)));
    // Column 153 lies past the fill end at 148, so neither colour may show.
    EXPECT_FALSE(isGreen(image.pixel(static_cast<int>(s9) + 35, row)) ||
                 isRed(image.pixel(static_cast<int>(s9) + 35, row)));
}

TEST(SMeterBar, GrabANarrowBarDrawsNothing) {
    SMeterWindow w(18, 60);
    // Level 0 is the full 114 units, so an empty grab comes from the width of 18, less than the 20
    // px kept free of the scale.
    Settle(*w.bar, 0);
    const QImage image = w.Grab();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
        }
    }
}
