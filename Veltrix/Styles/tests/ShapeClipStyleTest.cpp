// Shapes of the style scrolled out of a clipping pane: the software renderer draws a shape of
// which no part is left inside its clip in full, so the style hides such shapes itself.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Veltrix/Styles/ShapeClip.h"
#include "testing/StyleHarness.h"

namespace shape_clip_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

// The pane starts 100 px down; its content is a row of the style's shape-drawn parts (an icon, a
// combo box's chevron, a box with uneven corners, an expander's chevron).
const char* const kPaneQml = R"(
    Rectangle {
        objectName: "Pane"
        x: 0; y: 100; width: 400; height: 100
        color: "#FF0000FF"
        clip: true
        Item {
            objectName: "Content"
            y: -90; width: 400; height: 60
            Icon { objectName: "Icon"; key: "fa-solid fa-play"; size: 32; x: 4; y: 4 }
            ComboBox { objectName: "Combo"; x: 50; y: 4; width: 100; model: ["One"] }
            Styles.CornerBox {
                objectName: "Box"
                x: 160; y: 4; width: 60; height: 40
                fill: "#FFFF0000"
                cornerRadius: { "topLeft": 12, "topRight": 0, "bottomRight": 12, "bottomLeft": 0 }
            }
            Expander { objectName: "Section"; x: 230; y: 4; width: 160; title: "S" }
        }
    })";

// Pixels of the grab in the rows [top, bottom) that are not the colour given.
int CountOther(const QImage& grab, int top, int bottom, QColor colour) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < grab.width(); ++x) {
            count += NearColour(grab.pixelColor(x, y), colour, 2) ? 0 : 1;
        }
    }
    return count;
}

TEST(ShapeClipStyle, ShapesScrolledWhollyOutOfTheirPaneAreNotDrawnAndComeBackWhenScrolledIn) {
    StyleHarness h(QString::fromLatin1(kPaneQml), QSize(400, 200),
                   {QStringLiteral("Veltrix"), QStringLiteral("Veltrix.Styles as Styles")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* content = h.Find(QStringLiteral("Content"));
    QQuickItem* icon = h.Find(QStringLiteral("Icon"));
    QQuickItem* box = h.Find(QStringLiteral("Box"));
    ASSERT_NE(content, nullptr);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(h.WaitForFrame());

    // Above the pane only the window's own colour may show. Drawn in full, the icon, the
    // chevrons and the box would show there, 10 px above the pane.
    int above = -1;
    (void)QTest::qWaitFor([&] { return (above = CountOther(h.Grab(), 0, 100, kStyleSentinel)) == 0; }, 5000);
    EXPECT_EQ(above, 0) << "pixels drawn above the pane by the parts scrolled out of it";
    EXPECT_EQ(CountOther(h.Grab(), 100, 200, QColor(0, 0, 255)), 0);

    // Scrolled back in, every part draws again, inside the pane.
    content->setY(10);
    const auto iconCentre = h.At(*icon);
    const auto boxInside = h.At(*box, 0.5, 0.5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage grab = h.Grab();
            return !NearColour(grab.pixelColor(iconCentre), QColor(0, 0, 255), 2) &&
                   NearColour(grab.pixelColor(boxInside), QColor(255, 0, 0), 2);
        },
        20000))
        << "icon " << HexOf(h.Grab().pixelColor(iconCentre)) << ", box "
        << HexOf(h.Grab().pixelColor(boxInside));
    EXPECT_EQ(CountOther(h.Grab(), 0, 100, kStyleSentinel), 0);

    // Half in view, a part is drawn and clipped by the renderer itself: the box keeps its
    // visible half.
    content->setY(-25);
    const QPoint lowerHalf = h.At(*box, 0.5, 0.9);
    ASSERT_GE(lowerHalf.y(), 100);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return NearColour(h.Grab().pixelColor(lowerHalf), QColor(255, 0, 0), 2); }, 20000))
        << HexOf(h.Grab().pixelColor(lowerHalf));
    EXPECT_EQ(CountOther(h.Grab(), 0, 100, kStyleSentinel), 0);
}

TEST(ShapeClipStyle, AnItemIsOutsideOnlyWhenItsClipsLeaveNothingOfIt) {
    StyleHarness h(QStringLiteral(R"(
        Item {
            objectName: "Outer"; x: 10; y: 10; width: 200; height: 100; clip: true
            Item {
                objectName: "Inner"; x: 50; y: 0; width: 100; height: 100; clip: true
                Item { objectName: "Probe"; width: 20; height: 20 }
            }
        }
        Item { objectName: "Free"; x: 900; width: 20; height: 20 })"),
                   QSize(300, 200));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    QQuickItem* inner = h.Find(QStringLiteral("Inner"));
    QQuickItem* probe = h.Find(QStringLiteral("Probe"));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(probe, nullptr);
    using veltrix::styles::OutsideItsClips;
    const struct {
        const char* what;
        double x, y, width, height;
        double innerWidth;
        bool outside;
    } kCases[] = {
        {"wholly inside both clips", 10, 10, 20, 20, 100, false},
        {"half out of the inner clip", 90, 10, 20, 20, 100, false},
        {"wholly right of the inner clip, still inside the outer", 120, 10, 20, 20, 100, true},
        {"above both", 10, -40, 20, 20, 100, true},
        {"touching the clip's edge only", 10, 100, 20, 20, 100, true},
        {"an item of no area is never outside", 10, -40, 0, 20, 100, false},
        {"a clip of no area leaves nothing", 0, 0, 20, 20, 0, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        inner->setWidth(c.innerWidth);
        probe->setPosition({c.x, c.y});
        probe->setSize({c.width, c.height});
        EXPECT_EQ(OutsideItsClips(*probe), c.outside);
    }
    // An item under no clip is never outside, wherever it is.
    EXPECT_FALSE(OutsideItsClips(*h.Find(QStringLiteral("Free"))));
}

}  // namespace shape_clip_style_test
