// The style's one box for what a Rectangle cannot draw (a radius per corner, a width per side, a
// gradient border), probed pixel by pixel over the sentinel colour.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <cmath>

#include "testing/StyleHarness.h"

namespace corner_box_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

// Source-over blending per channel, with under taken as opaque and the result opaque. For red at
// alpha 128 over blue, a is about 0.502, giving red 128 and blue 127.
QColor Over(QColor top, QColor under) {
    const double a = top.alphaF();
    auto mix = [&](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

// Each case loads its own box and compares four pixels. Probes are in box pixels, so x runs 0 to
// 59 and y 0 to 39. Corner probes must lie clear of the smoothed edge: with radius 12, the centre
// of pixel (1,1) is about 14.8 from the arc's centre at (12,12), well outside. The gradient spans
// the full 40 rows: row 0 is sampled at 0.5/40, giving 252, and row 39 at 39.5/40, giving 3.
TEST(CornerBoxStyle, CornersSidesAndBrushesAsAsked) {
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const struct {
        const char* what;
        const char* box;  // the box's own properties, 60 by 40
        struct {
            int x, y;
            QColor expected;
        } probes[4];
    } kCases[] = {
        {"a radius on two corners only",
         R"(fill: "#FF0000FF"; cornerRadius: { "topLeft": 12, "topRight": 0, "bottomRight": 12, "bottomLeft": 0 })",
         {{1, 1, kStyleSentinel}, {58, 1, blue}, {58, 38, kStyleSentinel}, {1, 38, blue}}},
        {"a border on the left side only",
         R"(fill: "#FF0000FF"; borderBrush: "#FFFF0000"; borderThickness: { "left": 4 })",
         {{1, 20, red}, {6, 20, blue}, {58, 20, blue}, {30, 0, blue}}},
        {"a gradient border, light at the top and dark at the bottom",
         R"(fill: "#FF0000FF"; borderThickness: 2
            borderBrush: ({ stops: [{ position: 0, color: "#FFFFFFFF" }, { position: 1, color: "#FF000000" }] }))",
         {{30, 0, QColor(252, 252, 252)},
          {30, 39, QColor(3, 3, 3)},
          {30, 20, blue},
          {1, 20, QColor(127, 127, 127)}}},
        {"widths without a brush: no border, the fill reaches the edges",
         R"(fill: "#FF0000FF"; borderThickness: 5; cornerRadius: 0)",
         {{0, 0, blue}, {2, 20, blue}, {59, 39, blue}, {30, 20, blue}}},
        // A translucent border lies beside the fill, never over it.
        {"translucent border and fill",
         R"(fill: "#800000FF"; borderBrush: "#80FF0000"; borderThickness: 3; cornerRadius: 4)",
         {{1, 20, Over(QColor(255, 0, 0, 128), kStyleSentinel)},
          {30, 20, Over(QColor(0, 0, 255, 128), kStyleSentinel)},
          {58, 20, Over(QColor(255, 0, 0, 128), kStyleSentinel)},
          {0, 0, kStyleSentinel}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new harness per case, so no pixels carry over from the previous box. The offset of 10
        // in a 100 by 70 scene leaves background visible on every side, and the import alias is
        // what makes the Styles. prefix resolve.
        StyleHarness h(QStringLiteral("Styles.CornerBox { objectName: \"Box\"; x: 10; y: 10; width: 60; "
                                      "height: 40\n%1 }")
                           .arg(QString::fromLatin1(c.box)),
                       QSize(100, 70), {QStringLiteral("Veltrix.Styles as Styles")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        ASSERT_TRUE(h.WaitForFrame());
        // Waited on until the first probe shows, then read from one grab.
        const auto at = [](int x, int y) { return QPoint(10 + x, 10 + y); };
        (void)QTest::qWaitFor(
            [&] {
                // Grabs anew on each poll, since the box may be painted after the first frame. The
                // wait's result is dropped on purpose: on a timeout the checks below still run and
                // report the colours actually seen.
                return NearColour(h.Grab().pixelColor(at(c.probes[0].x, c.probes[0].y)), c.probes[0].expected,
                                  3);
            },
            20000);
        // One grab serves all four probes, so they describe the same frame.
        const QImage grab = h.Grab();
        for (const auto& p : c.probes) {
            const QColor seen = grab.pixelColor(at(p.x, p.y));
            // EXPECT rather than ASSERT, so one wrong pixel does not hide the other probes or the
            // remaining cases. The tolerance of 3 absorbs rounding and pixel-centre sampling:
            // gradient row 20 is sampled at 20.5/40, about 124 against the expected 127.
            EXPECT_TRUE(NearColour(seen, p.expected, 3))
                << p.x << "," << p.y << ": " << HexOf(seen) << " for " << HexOf(p.expected);
        }
    }
}

}  // namespace corner_box_style_test
