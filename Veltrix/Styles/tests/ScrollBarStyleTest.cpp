// The scroll bars under the key-coded palette: the slim thumb a bar shows at rest and where it
// lies, the track and line buttons that appear under the pointer (and only then take input), the
// line buttons' step, and the thumb's fill in each of its states.
#include <gtest/gtest.h>

#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "testing/StyleHarness.h"

namespace scroll_bar_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

// Each test loads the same scene into a fresh StyleHarness, moves the pointer, taps or clicks, and
// judges the bars by the pixels of a grabbed frame. Expected colours come from the scene's Keys
// object, and KeyOf on the palette turns a colour back into the theme key it stands for.
// AcrossThumb measures how thick the thumb is drawn and where it lies across its bar. The expanded
// look depends on where the pointer is, so each test first sends it away and lets the bars settle
// before it acts.
constexpr int kWaitMs = 20000;

// A view far smaller than its content, with both bars always shown, and one bar on its own. The
// keys' colours are read back through the theme as the templates read them.
const QString kScene = QStringLiteral(R"(
    ScrollView {
        objectName: "View"
        x: 10; y: 10; width: 200; height: 150
        contentWidth: 800; contentHeight: 600
        ScrollBar.vertical.objectName: "Vertical"
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.vertical.stepSize: 0.05
        ScrollBar.horizontal.objectName: "Horizontal"
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOn
        ScrollBar.horizontal.stepSize: 0.1
        Item { width: 800; height: 600 }
    }
    ScrollBar {
        objectName: "Alone"
        x: 260; y: 10; height: 150
        orientation: Qt.Vertical
        policy: ScrollBar.AlwaysOn
        size: 0.3
        position: 0.2
    }
    QtObject {
        objectName: "Keys"
        property color thumb: Theme.ref("ScrollBarThumbBackgroundColor")
        property color thumbPointerOver: Theme.ref("ScrollBarThumbFillPointerOver")
        property color thumbPressed: Theme.ref("ScrollBarThumbFillPressed")
        property color thumbDisabled: Theme.ref("ScrollBarThumbFillDisabled")
        property color track: Theme.ref("ScrollBarTrackFillPointerOver")
        property color arrow: Theme.ref("ScrollBarButtonArrowForeground")
    })");

// Large enough for the view, which ends at 210 by 160, and for the lone bar, which starts at x
// 260.
const QSize kWindow{320, 200};

// Finds a named item anywhere below the bar, or returns null when there is none.
QQuickItem* Part(QQuickItem& bar, const char* name) {
    return bar.findChild<QQuickItem*>(QString::fromLatin1(name));
}

// The bar's contentItem is the thumb; its geometry gives the places where the tests look and
// press.
QQuickItem* Thumb(QQuickItem& bar) {
    return bar.property("contentItem").value<QQuickItem*>();
}

// Reads the colour as the scene's own binding resolved it, so the test and the bars get it through
// the same theme lookup.
QColor Key(StyleHarness& h, const char* name) {
    return h.FindObject(QStringLiteral("Keys"))->property(name).value<QColor>();
}

// The point is already in scene coordinates, which serve directly as image pixels, so the grab
// must be at scale 1.
QColor PixelAt(const QImage& grab, QPointF scene) {
    return grab.pixelColor(int(std::floor(scene.x())), int(std::floor(scene.y())));
}

// The pixels across the bar's thickness, through the middle of its thumb, that show colour.
struct ThumbRun {
    // Stays -1 until a pixel matches. Positions are counted from the bar's left edge, or from its
    // top edge when it is horizontal.
    int first = -1;
    // The last matching pixel itself, so the run ends at last + 1.
    int last = -1;
    int count = 0;
};

// Walks across the bar one pixel at a time, level with the middle of the thumb's length. For a
// vertical bar whose thumb has y 30 and height 40 it reads (0.5, 50), (1.5, 50) and so on. The
// thumb's x and y are taken as bar coordinates. Matches are counted even if there are gaps between
// them.
ThumbRun AcrossThumb(const QImage& grab, QQuickItem& bar, QColor colour) {
    const bool horizontal = bar.property("horizontal").toBool();
    QQuickItem* thumb = Thumb(bar);
    const double along = horizontal ? thumb->x() + thumb->width() / 2 : thumb->y() + thumb->height() / 2;
    const int thickness = int(horizontal ? bar.height() : bar.width());
    ThumbRun run;
    for (int t = 0; t < thickness; ++t) {
        const QPointF at = horizontal ? QPointF(along, t + 0.5) : QPointF(t + 0.5, along);
        if (NearColour(PixelAt(grab, bar.mapToScene(at)), colour)) {
            run.first = run.first < 0 ? t : run.first;
            run.last = t;
            ++run.count;
        }
    }
    return run;
}

QPoint Centre(const QQuickItem& item) {
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

// The touch device is created once and shared by all taps. Each touchEvent sequence is sent when
// its temporary object is destroyed at the end of the statement, so the press is delivered before
// the release.
void Tap(QQuickWindow& window, QPoint at) {
    static QPointingDevice* const touch = QTest::createTouchDevice();
    QTest::touchEvent(&window, touch).press(0, at, &window);
    QTest::touchEvent(&window, touch).release(0, at, &window);
}

TEST(ScrollBarStyle, AtRestOnlyASlimThumbShowsAtTheViewsOuterEdgeAndTheArrowPlacesTakeNoInput) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(kScene, kWindow);
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    const QColor thumb = Key(h, "thumb");
    // The thumb's full 8 pixels at rest scale, which is 2.4. The bounds below therefore allow from
    // 1 to 3 matching pixels.
    const double slim = 8 * 0.3;
    const struct {
        const char* bar;
        bool outerEdge;  // else centred across the bar
    } kCases[] = {{"Vertical", true}, {"Horizontal", true}, {"Alone", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bar);
        QQuickItem* bar = h.Find(QString::fromLatin1(c.bar));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->property("expanded").toBool());
        const bool horizontal = bar->property("horizontal").toBool();
        const double thickness = horizontal ? bar->height() : bar->width();
        ASSERT_TRUE(QTest::qWaitFor([&] { return AcrossThumb(h.Grab(), *bar, thumb).count > 0; }, kWaitMs));
        const QImage grab = h.Grab();
        const ThumbRun run = AcrossThumb(grab, *bar, thumb);
        // Edge pixels of the slim thumb are only partly covered and blend with the sentinel.
        EXPECT_GE(run.count, int(slim) - 1);
        EXPECT_LE(run.count, int(std::ceil(slim)));
        // The 1 is added because last is inclusive: pixels 4 to 6 cover 4 up to 7, and their
        // middle is 5.5.
        const double middle = (run.first + run.last + 1) / 2.0;
        if (c.outerEdge) {
            // The whole run must lie in the outer half, which is the right one for the vertical
            // bar and the lower one for the horizontal bar.
            EXPECT_GT(run.first, thickness / 2) << run.first << " of " << thickness;
        } else {
            EXPECT_NEAR(middle, thickness / 2, 1.0);
        }
        // Nothing but the thumb: no arrows, no track.
        for (const char* name : {"ScrollBarLineUp", "ScrollBarLineDown"}) {
            QQuickItem* arrow = Part(*bar, name);
            ASSERT_NE(arrow, nullptr) << name;
            EXPECT_TRUE(NearColour(PixelAt(grab, Centre(*arrow)), kStyleSentinel))
                << name << ": " << HexOf(PixelAt(grab, Centre(*arrow)));
        }
        // A touch never hovers the bar, so a tap where an arrow would be finds it collapsed: it
        // neither steps nor jumps the thumb there.
        if (QString::fromLatin1(c.bar) == QLatin1String("Alone")) {
            continue;
        }
        // Away from both ends, so that a step or jump in either direction would show in the
        // position.
        bar->setProperty("position", 0.3);
        for (const char* name : {"ScrollBarLineUp", "ScrollBarLineDown"}) {
            Tap(h.Window(), Centre(*Part(*bar, name)));
            // Lets a frame pass, so that a change made by the tap has time to arrive before the
            // position is read.
            ASSERT_TRUE(h.WaitForFrame());
            EXPECT_DOUBLE_EQ(bar->property("position").toDouble(), 0.3) << name;
        }
    }
}

TEST(ScrollBarStyle, UnderThePointerTrackAndArrowsShowInTheNextFrameAndTheArrowsStepByStepSize) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(kScene, kWindow);
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    const struct {
        const char* bar;
        // Matches the stepSize set for that bar in kScene.
        double step;
    } kCases[] = {{"Vertical", 0.05}, {"Horizontal", 0.1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bar);
        h.PointerAway();
        QQuickItem* bar = h.Find(QString::fromLatin1(c.bar));
        ASSERT_NE(bar, nullptr);
        const bool horizontal = bar->property("horizontal").toBool();
        // At the start the thumb leaves the far part of the track free, where the pointer goes
        // next.
        bar->setProperty("position", 0.0);
        // The bar must have collapsed again before the pointer moves, or the track seen afterwards
        // could be left over from an earlier hover.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->property("expanded").toBool(); }, kWaitMs));
        ASSERT_TRUE(h.WaitForFrame());
        // Over the track, three quarters along, clear of the thumb at the start.
        const QPoint over = bar->mapToScene(horizontal ? QPointF(bar->width() * 0.75, bar->height() / 2)
                                                       : QPointF(bar->width() / 2, bar->height() * 0.75))
                                .toPoint();
        QTest::mouseMove(&h.Window(), over);
        // Waits for one frame and does not poll, so the track and arrows must already be there in
        // full. A slow fade would fail here.
        ASSERT_TRUE(h.WaitForFrame());
        const QImage grab = h.Grab();
        // Compared as key names, so a failure tells which theme colour was painted instead.
        EXPECT_EQ(palette.KeyOf(PixelAt(grab, over)).toStdString(),
                  palette.KeyOf(Key(h, "track")).toStdString())
            << HexOf(PixelAt(grab, over));
        for (const char* name : {"ScrollBarLineUp", "ScrollBarLineDown"}) {
            const QColor arrow = PixelAt(grab, Centre(*Part(*bar, name)));
            EXPECT_TRUE(NearColour(arrow, Key(h, "arrow"))) << name << ": " << HexOf(arrow);
        }
        // The thumb at its full thickness, centred across the bar's own width.
        const ThumbRun run = AcrossThumb(grab, *bar, Key(h, "thumb"));
        // The full 8 pixels, against 2.4 at rest.
        EXPECT_EQ(run.count, 8);

        // One click on an arrow is one step; at the end the bar stays at its end.
        const QPoint down = Centre(*Part(*bar, "ScrollBarLineDown"));
        const QPoint up = Centre(*Part(*bar, "ScrollBarLineUp"));
        bar->setProperty("position", 0.3);
        // The pointer is on the bar, so the arrows are live. From 0.3 one step gives 0.35 on the
        // vertical bar and 0.4 on the horizontal one, and the opposite arrow then returns it to
        // 0.3.
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, down);
        EXPECT_NEAR(bar->property("position").toDouble(), 0.3 + c.step, 1e-9);
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, up);
        EXPECT_NEAR(bar->property("position").toDouble(), 0.3, 1e-9);
        // Position is where the thumb starts, as a fraction of the content, so its largest value
        // is 1 less the thumb's size: a size of 0.25 ends at 0.75. A further step must be cut off
        // there, and likewise at 0 below.
        const double end = 1.0 - bar->property("size").toDouble();
        bar->setProperty("position", end);
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, down);
        EXPECT_NEAR(bar->property("position").toDouble(), end, 1e-9);
        bar->setProperty("position", 0.0);
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, up);
        EXPECT_NEAR(bar->property("position").toDouble(), 0.0, 1e-9);
    }
}

TEST(ScrollBarStyle, TheThumbFillFollowsPointerPressAndDisabling) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    enum class Act { Away, Hover, Press, Disable };
    const struct {
        const char* state;
        Act act;
        const char* key;
    } kCases[] = {
        {"rest", Act::Away, "thumb"},
        {"pointer over", Act::Hover, "thumbPointerOver"},
        {"pressed", Act::Press, "thumbPressed"},
        {"disabled", Act::Disable, "thumbDisabled"},
    };
    std::vector<QString> keys;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        // Each state gets its own scene, so a press or a disabled bar does not carry over into the
        // next.
        StyleHarness h(kScene, kWindow);
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        QQuickItem* bar = h.Find(QStringLiteral("Vertical"));
        ASSERT_NE(bar, nullptr);
        QQuickItem* thumb = Thumb(*bar);
        bar->setProperty("position", 0.3);
        h.PointerAway();
        ASSERT_TRUE(h.WaitForFrame());
        // Taken after the position is set and a frame has passed, so that the pointer lands on the
        // thumb where it now lies.
        const QPoint at = Centre(*thumb);
        switch (c.act) {
            case Act::Away:
                break;
            case Act::Hover:
                QTest::mouseMove(&h.Window(), at);
                break;
            case Act::Press:
                // The pointer moves onto the thumb first, so the press falls on a bar that is
                // already hovered, as with a real mouse.
                QTest::mouseMove(&h.Window(), at);
                QTest::mousePress(&h.Window(), Qt::LeftButton, {}, at);
                break;
            case Act::Disable:
                bar->setEnabled(false);
                break;
        }
        const QColor expected = Key(h, c.key);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return NearColour(PixelAt(h.Grab(), Centre(*thumb)), expected); }, kWaitMs))
            << HexOf(PixelAt(h.Grab(), Centre(*thumb))) << " for " << HexOf(expected);
        // An empty name would mean that the colour belongs to no key of the palette, and the
        // comparison at the end would then say nothing.
        const QString key = palette.KeyOf(expected);
        EXPECT_FALSE(key.isEmpty());
        keys.push_back(key);
        if (c.act == Act::Press) {
            // Lets go of the button so that it is not still held when the next state's window
            // opens.
            QTest::mouseRelease(&h.Window(), Qt::LeftButton, {}, at);
        }
    }
    // Each state shows a fill of its own.
    for (size_t i = 0; i < keys.size(); ++i) {
        // Compares each pair once, six for the four states. Each pass of the loop above adds one
        // key, so the indexes of keys and kCases agree.
        for (size_t j = i + 1; j < keys.size(); ++j) {
            EXPECT_NE(keys[i], keys[j]) << kCases[i].state << " and " << kCases[j].state;
        }
    }
}

}  // namespace scroll_bar_style_test
