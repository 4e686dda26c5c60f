// The expander's header in each direction, open and closed, its chevron's turn, the split view's
// handles, and the add-tab and browse buttons: probed in offscreen grabs under the key-coded
// palette, so that each probed pixel names the theme key that painted it.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <string>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/StyleHarness.h"

void qml_register_types_Veltrix();

namespace expander_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

[[maybe_unused]] volatile auto kKeepViews = &qml_register_types_Veltrix;

constexpr int kWaitMs = 20000;
const QString kButtonFill = QStringLiteral("Color/Button.Background");

// The window pixel at a point given in the item's own coordinates.
QColor PixelOf(const QImage& grab, const QQuickItem& item, QPointF point) {
    const QPointF at = item.mapToScene(point);
    return grab.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

QRectF RectIn(const QQuickItem& item, const QQuickItem& in) {
    return item.mapRectToItem(&in, QRectF(0, 0, item.width(), item.height()));
}

void Click(QQuickWindow& window, QQuickItem& item) {
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier,
                      item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint());
}

// An expander over a fixed-size content, placed away from the window's edges.
QString ExpanderQml(const char* direction, bool expanded) {
    const bool across = std::string(direction) == "Left" || std::string(direction) == "Right";
    return QStringLiteral(R"(
        Expander {
            objectName: "Section"
            x: 20; y: 20
            %1
            title: "Section"
            header.hoverEnabled: true
            expandDirection: "%2"
            expanded: %3
            Rectangle { width: 80; height: 90; color: "transparent" }
        })")
        .arg(across ? QString() : QStringLiteral("width: 240"))
        .arg(QLatin1String(direction))
        .arg(expanded ? QStringLiteral("true") : QStringLiteral("false"));
}

TEST(ExpanderStyle, HeaderCornersAndTheOneUnitMarginFollowTheDirectionAndTheOpenState) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    // Corners: true where the header's corner is rounded (top-left, top-right, bottom-right,
    // bottom-left). The margin side: where one unit stays free between the header and the edge
    // of its place; for left and right it lies on the side of the rounded corners, for up and
    // down away from them.
    enum Side { kNone, kLeft, kTop, kRight, kBottom };
    const struct {
        const char* direction;
        bool expanded;
        bool rounded[4];
        Side margin;
    } kCases[] = {
        {"Down", false, {true, true, true, true}, kNone},
        {"Up", false, {true, true, true, true}, kNone},
        {"Left", false, {true, true, true, true}, kNone},
        {"Right", false, {true, true, true, true}, kNone},
        {"Down", true, {true, true, false, false}, kBottom},
        {"Up", true, {false, false, true, true}, kTop},
        {"Left", true, {false, true, true, false}, kRight},
        {"Right", true, {true, false, false, true}, kLeft},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.direction) + (c.expanded ? " expanded" : " collapsed"));
        StyleHarness h(ExpanderQml(c.direction, c.expanded), {400, 300}, {QStringLiteral("Veltrix")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        h.PointerAway();
        QQuickItem* section = h.Find(QStringLiteral("Section"));
        QQuickItem* header = h.Find(QStringLiteral("SectionHeader"));
        QQuickItem* content = h.Find(QStringLiteral("SectionContent"));
        ASSERT_TRUE(section && header && content);
        const double w = header->width();
        const double hh = header->height();
        ASSERT_TRUE(w > 20 && hh > 20) << w << 'x' << hh;
        // The header's middle, left of its text, is the button fill.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return palette.KeyOf(PixelOf(h.Grab(), *header, {6, hh / 2})) == kButtonFill;
            },
            kWaitMs))
            << HexOf(PixelOf(h.Grab(), *header, {6, hh / 2}));
        const QImage grab = h.Grab();
        // A picture of each header for a person to look at, when VELTRIX_SAVE_GRABS names a folder.
        if (const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS"); !folder.isEmpty()) {
            grab.save(folder + QStringLiteral("/expander-%1-%2.png")
                                   .arg(QLatin1String(c.direction),
                                        c.expanded ? QStringLiteral("open") : QStringLiteral("closed")));
        }

        const QPointF corners[4] = {{0.5, 0.5}, {w - 0.5, 0.5}, {w - 0.5, hh - 0.5}, {0.5, hh - 0.5}};
        for (int i = 0; i < 4; ++i) {
            const QColor pixel = PixelOf(grab, *header, corners[i]);
            EXPECT_EQ(palette.KeyOf(pixel) != kButtonFill, c.rounded[i])
                << "corner " << i << ": " << HexOf(pixel) << " (" << palette.KeyOf(pixel).toStdString()
                << ')';
        }

        // The header's place: the top (down), the bottom (up), the right (left), the left (right)
        // of the expander, the content filling the rest while open.
        const QRectF head = RectIn(*header, *section);
        const QRectF body = RectIn(*content, *section);
        const QRectF all(0, 0, section->width(), section->height());
        const std::string dir = c.direction;
        const double gap = c.margin == kNone ? 0 : 1;
        if (dir == "Down" || dir == "Up") {
            EXPECT_DOUBLE_EQ(head.left(), 0);
            EXPECT_DOUBLE_EQ(head.right(), all.right());
        } else {
            EXPECT_DOUBLE_EQ(head.top(), 0);
            EXPECT_DOUBLE_EQ(head.bottom(), all.bottom());
        }
        if (dir == "Down") {
            EXPECT_DOUBLE_EQ(head.top(), 0);
            if (c.expanded) {
                EXPECT_DOUBLE_EQ(body.top() - head.bottom(), gap);
            }
        } else if (dir == "Up") {
            EXPECT_DOUBLE_EQ(head.bottom(), all.bottom());
            if (c.expanded) {
                EXPECT_DOUBLE_EQ(head.top() - body.bottom(), gap);
            }
        } else if (dir == "Left") {
            EXPECT_DOUBLE_EQ(all.right() - head.right(), gap);
            if (c.expanded) {
                EXPECT_DOUBLE_EQ(head.left(), body.right());
            }
        } else {
            EXPECT_DOUBLE_EQ(head.left() - all.left(), gap);
            if (c.expanded) {
                EXPECT_DOUBLE_EQ(head.right(), body.left());
            }
        }
        // By pixels: the one-unit line on the margin side shows what lies behind the expander,
        // and the header's fill reaches the pixel next to it.
        if (c.margin != kNone) {
            const QPointF outside = c.margin == kLeft    ? QPointF(-0.5, hh / 2)
                                    : c.margin == kRight ? QPointF(w + 0.5, hh / 2)
                                    : c.margin == kTop   ? QPointF(6, -0.5)
                                                         : QPointF(6, hh + 0.5);
            EXPECT_TRUE(NearColour(PixelOf(grab, *header, outside), kStyleSentinel))
                << HexOf(PixelOf(grab, *header, outside));
            const QPointF inside = c.margin == kLeft    ? QPointF(0.5, hh / 2)
                                   : c.margin == kRight ? QPointF(w - 0.5, hh / 2)
                                   : c.margin == kTop   ? QPointF(6, 0.5)
                                                        : QPointF(6, hh - 0.5);
            EXPECT_EQ(palette.KeyOf(PixelOf(grab, *header, inside)), kButtonFill)
                << HexOf(PixelOf(grab, *header, inside));
        }
    }
}

TEST(ExpanderStyle, TheChevronTurnsHalfRoundWhenTheSectionOpensAndBackWhenItCloses) {
    // Each direction, bound to a view-model member as the side-bar sections are: a click on the
    // header writes the member, and the chevron follows it.
    for (const char* direction : {"Down", "Up", "Left", "Right"}) {
        SCOPED_TRACE(direction);
        StyleHarness h(QStringLiteral(R"(
            QtObject { id: model; objectName: "Model"; property bool open: false }
            Expander {
                objectName: "Section"
                x: 20; y: 20
                width: 240
                title: "Section"
                expandDirection: "%1"
                source: model
                member: "open"
                Rectangle { width: 80; height: 60; color: "transparent" }
            })")
                           .arg(QLatin1String(direction)),
                       {400, 300}, {QStringLiteral("Veltrix")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QObject* model = h.FindObject(QStringLiteral("Model"));
        QQuickItem* header = h.Find(QStringLiteral("SectionHeader"));
        ASSERT_TRUE(model && header);
        QQuickItem* chevron = header->findChild<QQuickItem*>(QStringLiteral("ExpandCollapseChevron"));
        QQuickItem* box = header->findChild<QQuickItem*>(QStringLiteral("ExpandCollapseChevronBorder"));
        ASSERT_TRUE(chevron && box);
        EXPECT_EQ(chevron->rotation(), 0);
        // The box is square at the chevron size; the shape with its stroke is shrunk into it.
        EXPECT_EQ(box->width(), 10);
        EXPECT_EQ(box->height(), 10);
        EXPECT_LE(std::max(chevron->width(), chevron->height()) * chevron->scale(), 10.0);
        // The chevron is drawn: some pixel of its box differs from the header's fill.
        const auto chevronShows = [&] {
            const QImage grab = h.Grab();
            const QColor fill = PixelOf(grab, *header, {6, header->height() / 2});
            for (double y = 0.5; y < box->height(); y += 1) {
                for (double x = 0.5; x < box->width(); x += 1) {
                    if (!NearColour(PixelOf(grab, *box, {x, y}), fill, 40)) {
                        return true;
                    }
                }
            }
            return false;
        };
        EXPECT_TRUE(QTest::qWaitFor(chevronShows, kWaitMs));
        if (const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS"); !folder.isEmpty()) {
            h.Grab().save(folder + QStringLiteral("/expander-chevron-%1.png").arg(QLatin1String(direction)));
        }

        Click(h.Window(), *header);
        EXPECT_TRUE(model->property("open").toBool());
        // The turn is animated: it has not arrived when the click returns.
        EXPECT_LT(chevron->rotation(), 180);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chevron->rotation() == 180; }, kWaitMs))
            << chevron->rotation();
        EXPECT_EQ(box->rotation(), 0);

        Click(h.Window(), *header);
        EXPECT_FALSE(model->property("open").toBool());
        EXPECT_TRUE(QTest::qWaitFor([&] { return chevron->rotation() == 0; }, kWaitMs))
            << chevron->rotation();

        // A change of the member from elsewhere turns it too.
        model->setProperty("open", true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chevron->rotation() == 180; }, kWaitMs))
            << chevron->rotation();
    }
}

TEST(ExpanderStyle, TheHeaderTakesTheButtonFillsOfItsStateAndKeepsTheExpanderForeground) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        Expander { objectName: "Section"; x: 20; y: 20; width: 240; title: "Section"; header.hoverEnabled: true }
        Expander { objectName: "Off"; x: 20; y: 120; width: 240; title: "Off"; enabled: false })"),
                   {400, 300}, {QStringLiteral("Veltrix")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    QQuickItem* header = h.Find(QStringLiteral("SectionHeader"));
    QQuickItem* off = h.Find(QStringLiteral("OffHeader"));
    ASSERT_TRUE(header && off);
    QQuickItem* text = header->findChild<QQuickItem*>(QStringLiteral("PART_ContentPresenter"));
    ASSERT_NE(text, nullptr);
    const QColor foreground = ThemeRegistry().value(QStringLiteral("ExpanderForeground")).value<QColor>();
    ASSERT_TRUE(foreground.isValid());
    const auto fillIs = [&](QQuickItem& item, const char* key) {
        const bool ok = QTest::qWaitFor(
            [&] {
                return palette.KeyOf(PixelOf(h.Grab(), item, {6, item.height() / 2})) == QLatin1String(key);
            },
            kWaitMs);
        EXPECT_TRUE(ok) << key << ": " << HexOf(PixelOf(h.Grab(), item, {6, item.height() / 2}));
    };
    h.PointerAway();
    fillIs(*header, "Color/Button.Background");
    fillIs(*off, "Color/Button.Background.Disabled");
    // The text's colour is the expander's foreground in every state.
    EXPECT_EQ(text->property("color").value<QColor>(), foreground);

    h.Hover(*header);
    fillIs(*header, "Color/Button.Background.PointerOver");
    EXPECT_EQ(text->property("color").value<QColor>(), foreground);

    const QPoint centre = h.At(*header);
    QTest::mousePress(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    fillIs(*header, "Color/Button.Background.Pressed");
    EXPECT_EQ(text->property("color").value<QColor>(), foreground);
    QTest::mouseRelease(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
}

TEST(SplitterStyle, HandlesAreTheThemesThicknessAcrossAndSpanTheSplitWithStateFills) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    const struct {
        const char* orientation;
        bool sideBySide;
    } kCases[] = {{"Qt.Horizontal", true}, {"Qt.Vertical", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.orientation);
        StyleHarness h(QStringLiteral(R"(
            SplitView {
                objectName: "Split"
                x: 10; y: 10; width: 300; height: 200
                orientation: %1
                hoverEnabled: true
                Rectangle { color: "#FF0000FF"; SplitView.preferredWidth: 120; SplitView.preferredHeight: 80 }
                Rectangle { color: "#FF0000FF"; SplitView.fillWidth: true; SplitView.fillHeight: true }
            })")
                           .arg(QLatin1String(c.orientation)),
                       {360, 260});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QQuickItem* split = h.Find(QStringLiteral("Split"));
        QQuickItem* handle = h.Find(QStringLiteral("SplitterHandle"));
        ASSERT_TRUE(split && handle);
        ASSERT_TRUE(QTest::qWaitFor([&] { return handle->width() > 0 && handle->height() > 0; }, kWaitMs));
        EXPECT_EQ(c.sideBySide ? handle->width() : handle->height(), 5);
        EXPECT_EQ(c.sideBySide ? handle->height() : handle->width(),
                  c.sideBySide ? split->height() : split->width());

        const auto fillIs = [&](const char* key) {
            const bool ok = QTest::qWaitFor(
                [&] { return palette.KeyOf(h.Probe(*handle, 0.5, 0.5)) == QLatin1String(key); }, kWaitMs);
            EXPECT_TRUE(ok) << key << ": " << HexOf(h.Probe(*handle, 0.5, 0.5));
        };
        h.PointerAway();
        fillIs("Color/Button.Background");
        // The split view marks a handle hovered as the pointer moves over it, not on entering.
        h.Hover(*handle);
        QTest::mouseMove(&h.Window(), h.At(*handle, c.sideBySide ? 0.5 : 0.4, c.sideBySide ? 0.4 : 0.5));
        fillIs("Color/Button.Background.PointerOver");
        const QPoint centre = h.At(*handle);
        QTest::mousePress(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
        fillIs("Color/Button.Background.Pressed");
        QTest::mouseRelease(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    }
}

TEST(ButtonClassStyle, TheAddTabButtonIsATabColoredSquareThatLetsThePointerThroughWhenDisabled) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        property int beneathClicks: 0
        Item {
            x: 20; y: 20; width: 100; height: 60
            MouseArea { anchors.fill: parent; onClicked: beneathClicks++ }
            RowLayout {
                anchors.fill: parent
                AddTabButton { objectName: "Add"; iconKey: "fa-thin fa-plus"; hoverEnabled: true }
                AddTabButton { objectName: "AddOff"; iconKey: "fa-thin fa-plus"; enabled: false }
            }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* add = h.Find(QStringLiteral("Add"));
    QQuickItem* off = h.Find(QStringLiteral("AddOff"));
    ASSERT_TRUE(add && off);
    // A 32 by 32 square with padding 8, centred in its cell.
    EXPECT_EQ(add->width(), 32);
    EXPECT_EQ(add->height(), 32);
    EXPECT_EQ(add->property("leftPadding").toDouble(), 8);
    EXPECT_EQ(add->property("topPadding").toDouble(), 8);
    EXPECT_DOUBLE_EQ(add->y(), (60 - 32) / 2.0);
    // No dictionary gives its tool tip key a text.
    EXPECT_EQ(add->property("toolTipText").toString().toStdString(), "");

    // The corner of the fill, clear of the glyph.
    const auto fillIs = [&](QQuickItem& item, const char* key) {
        const bool ok = QTest::qWaitFor(
            [&] { return palette.KeyOf(h.Probe(item, 0.1, 0.1)) == QLatin1String(key); }, kWaitMs);
        EXPECT_TRUE(ok) << key << ": " << HexOf(h.Probe(item, 0.1, 0.1));
    };
    h.PointerAway();
    fillIs(*add, "Color/TabItem.Header.Background");
    // Disabled: no fill at all, the window behind shows.
    EXPECT_TRUE(NearColour(h.Probe(*off, 0.1, 0.1), kStyleSentinel)) << HexOf(h.Probe(*off, 0.1, 0.1));
    h.Hover(*add);
    fillIs(*add, "Color/TabItem.Header.Background.PointerOver");
    // Pressed under the pointer: the pressed key names no brush, so the pointer-over fill stays.
    const QPoint centre = h.At(*add);
    QTest::mousePress(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->property("pressed").toBool(); }, kWaitMs));
    ASSERT_TRUE(h.WaitForFrame());
    EXPECT_EQ(palette.KeyOf(h.Probe(*add, 0.1, 0.1)).toStdString(),
              "Color/TabItem.Header.Background.PointerOver");
    QTest::mouseRelease(&h.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(h.Window().property("beneathClicks").toInt(), 0);

    // A click on the disabled one reaches what lies beneath it.
    Click(h.Window(), *off);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.Window().property("beneathClicks").toInt() == 1; }, kWaitMs));
}

TEST(ButtonClassStyle, TheBrowseButtonShowsAnEllipsisAFiveUnitGapBeforeItAndTheButtonLook) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        RowLayout {
            x: 20; y: 20; height: 80
            spacing: 0
            Rectangle { objectName: "Field"; implicitWidth: 120; implicitHeight: 24; color: "#FF0000FF" }
            BrowseButton { objectName: "Browse" }
            BrowseButton { objectName: "BrowseToggle"; checkable: true }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* field = h.Find(QStringLiteral("Field"));
    const struct {
        const char* name;
        double gapAfter;  // from the element before it
    } kCases[] = {{"Browse", 5}, {"BrowseToggle", 5}};
    const QQuickItem* before = field;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QQuickItem* button = h.Find(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("text").toString(), QString(QChar(0x2026)));
        for (const char* side : {"leftPadding", "topPadding", "rightPadding", "bottomPadding"}) {
            EXPECT_EQ(button->property(side).toDouble(), 8) << side;
        }
        EXPECT_DOUBLE_EQ(button->x() - (before->x() + before->width()), c.gapAfter);
        // Vertically centred in the row.
        EXPECT_NEAR(button->y() + button->height() / 2, 40, 0.5);
        // The standard button's fill at rest, inside its border.
        QQuickItem* background = button->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return palette.KeyOf(h.Probe(*background, 0.15, 0.5)) == kButtonFill; }, kWaitMs))
            << HexOf(h.Probe(*background, 0.15, 0.5));
        before = button;
    }
}

}  // namespace expander_style_test
