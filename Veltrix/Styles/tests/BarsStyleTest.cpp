// The bars' own controls and the checked toggles: the status bar's drop-down arrow by its items
// and pixels, and the checked toggle's text under the key-coded palette, which names the key a
// probed pixel came from.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <set>
#include <string>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/StyleHarness.h"

namespace bars_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

constexpr int kWaitMs = 20000;

// The keys of every pixel inside the item's box.
std::set<QString> KeysIn(const QImage& grab, const QQuickItem& item, const KeyCodedPalette& palette) {
    std::set<QString> keys;
    const QRect box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height())).toAlignedRect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (const QString key = palette.KeyOf(grab.pixelColor(x, y)); !key.isEmpty()) {
                keys.insert(key);
            }
        }
    }
    return keys;
}

std::string Names(const std::set<QString>& keys) {
    std::string names;
    for (const QString& key : keys) {
        names += key.toStdString() + " ";
    }
    return names;
}

// The arrow after a status bar button's text: 8 square, 5 after the text and 1 before the
// button's own padding, centred on the bar's height, drawn in the text's colour and faded with a
// disabled button.
TEST(StatusBarStyle, TheDropDownArrowFollowsTheTextBySizeMarginAndState) {
    StyleHarness h(QStringLiteral(R"(
        StatusBar {
            objectName: "Bar"
            y: 40; width: 360; height: 24
            StatusBarButton { objectName: "Menu"; text: "Band"; dropDown: true; height: parent.height }
            StatusBarButton { objectName: "Plain"; text: "Band"; height: parent.height }
            StatusBarButton { objectName: "Off"; text: "Band"; dropDown: true; enabled: false; height: parent.height }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* menu = h.Find(QStringLiteral("Menu"));
    QQuickItem* plain = h.Find(QStringLiteral("Plain"));
    QQuickItem* off = h.Find(QStringLiteral("Off"));
    ASSERT_TRUE(menu && plain && off);
    QQuickItem* arrow = menu->findChild<QQuickItem*>(QStringLiteral("StatusBarDropDownIcon"));
    QQuickItem* text = menu->findChild<QQuickItem*>(QStringLiteral("StatusBarButtonText"));
    QQuickItem* offArrow = off->findChild<QQuickItem*>(QStringLiteral("StatusBarDropDownIcon"));
    ASSERT_TRUE(arrow && text && offArrow);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_FALSE(plain->findChild<QQuickItem*>(QStringLiteral("StatusBarDropDownIcon"))->isVisible());
    EXPECT_EQ(arrow->width(), 8);
    EXPECT_EQ(arrow->height(), 8);
    // 5 after the text; the button's padding (5) after the arrow's own right margin of 1.
    const QRectF arrowBox = arrow->mapRectToItem(menu, QRectF(0, 0, 8, 8));
    const QRectF textBox = text->mapRectToItem(menu, QRectF(0, 0, text->width(), text->height()));
    EXPECT_EQ(arrowBox.left() - textBox.right(), 5);
    EXPECT_EQ(menu->width() - arrowBox.right(), 1 + 5);
    EXPECT_EQ(menu->width() - plain->width(), 5 + 8 + 1);
    EXPECT_NEAR(arrowBox.center().y(), menu->height() / 2, 0.5);
    EXPECT_EQ(arrow->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(offArrow->opacity(), 0.3);

    // Drawn in the text's colour on the bar: the caret's wide top row is mostly the text colour,
    // its right margin the bar's own fill.
    KeyCodedPalette palette(ThemeRegistry::Application());
    const QColor bar = palette.ColourOf(QStringLiteral("SystemAccentColorDark1"));
    const QColor ink = palette.ColourOf(QStringLiteral("Color/StatusBar.Foreground"));
    ASSERT_TRUE(bar.isValid() && ink.isValid());
    const QPoint margin = arrow->mapToScene(QPointF(8.5, 4)).toPoint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return NearColour(h.Grab().pixelColor(margin), bar); }, kWaitMs))
        << HexOf(h.Grab().pixelColor(margin)) << " for " << HexOf(bar);
    const QColor top = h.Grab().pixelColor(arrow->mapToScene(QPointF(4.5, 3.5)).toPoint());
    const auto share = [&](int t, int b, int u) { return t == b ? 1.0 : double(u - b) / double(t - b); };
    const double covered =
        (share(ink.red(), bar.red(), top.red()) + share(ink.green(), bar.green(), top.green()) +
         share(ink.blue(), bar.blue(), top.blue())) /
        3;
    EXPECT_GT(covered, 0.5) << HexOf(top) << " between " << HexOf(bar) << " and " << HexOf(ink);
}

// A checked toggle's text stands in the checked text colour, whichever template draws it; an
// unchecked one keeps the ordinary text colour.
TEST(ToggleStyle, ACheckedTogglesTextTakesTheCheckedForeground) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        Column {
            spacing: 4
            Button { objectName: "Checked"; checkable: true; checked: true; text: "MMM"; font.pixelSize: 30; font.bold: true }
            Button { objectName: "Unchecked"; checkable: true; text: "MMM"; font.pixelSize: 30; font.bold: true }
            ToolButton { objectName: "CheckedTool"; checkable: true; checked: true; text: "MMM"; font.pixelSize: 30; font.bold: true }
            StatusBar {
                width: 300; height: 44
                StatusBarButton {
                    objectName: "CheckedStatus"; styleType: "ToggleButton"; checked: true; text: "MMM"
                    font.pixelSize: 30; font.bold: true; height: parent.height
                }
            }
        })"),
                   QSize(360, 260));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    const QString checked = QStringLiteral("SystemChromeWhiteColor");
    const QString plain = QStringLiteral("Color/Button.Foreground");
    ASSERT_TRUE(palette.ColourOf(checked).isValid());
    ASSERT_TRUE(palette.ColourOf(plain).isValid());
    const struct {
        const char* name;
        const char* textPart;  // the item the text is in: a part of the control, or a named child
        const QString& shows;
        const QString& never;
    } kCases[] = {
        {"Checked", "contentItem", checked, plain},
        {"Unchecked", "contentItem", plain, checked},
        {"CheckedTool", "contentItem", checked, plain},
        {"CheckedStatus", "StatusBarButtonText", checked, plain},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QQuickItem* control = h.Find(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        QQuickItem* textItem = control->property(c.textPart).value<QQuickItem*>();
        if (!textItem) {
            textItem = control->findChild<QQuickItem*>(QString::fromLatin1(c.textPart));
        }
        ASSERT_NE(textItem, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return KeysIn(h.Grab(), *textItem, palette).count(c.shows) > 0; }, kWaitMs))
            << Names(KeysIn(h.Grab(), *textItem, palette));
        EXPECT_EQ(KeysIn(h.Grab(), *textItem, palette).count(c.never), 0u)
            << Names(KeysIn(h.Grab(), *textItem, palette));
    }
}

}  // namespace bars_style_test
