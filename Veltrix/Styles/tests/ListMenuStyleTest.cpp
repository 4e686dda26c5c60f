// Lists, menus and selectable text: the list's border by pointer and focus, the padding and
// rounding of menu bar titles and menu entries, separators inside and outside menus, and the
// selectable texts' shared Copy / Select All menu, probed in offscreen grabs under the key-coded
// palette and through the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <string>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/StyleHarness.h"

namespace list_menu_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

// Upper bound in milliseconds for a single wait. qWaitFor returns as soon as its condition holds,
// so the long limit costs time only when a check is about to fail.
constexpr int kWaitMs = 20000;

// A colour with its alpha, painted over an opaque one at a further opacity.
QColor Over(QColor top, QColor under, double opacity = 1.0) {
    // The colour's own alpha and the item opacity multiply into one coverage. An opaque channel of
    // 200 at opacity 0.5 over 100 gives 200 * 0.5 + 100 * 0.5 = 150. The alpha of the lower colour
    // is not read, so it has to be opaque, and the result is opaque too.
    const double a = top.alphaF() * opacity;
    auto mix = [&](int t, int u) { return int(std::lround(t * a + u * (1 - a))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

// The window pixel of an item's point, in item pixels.
QColor PixelOf(const QImage& grab, const QQuickItem& item, QPointF point) {
    // Flooring picks the pixel that contains the point, so probes use half units to hit pixel
    // centres. For an item at 20, 20 the point 100, 0.5 maps to 120, 20.5 and reads pixel 120, 20.
    // Scene units are used directly as image pixels, with no device pixel ratio applied.
    const QPointF at = item.mapToScene(point);
    return grab.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

// Reads through a registry made for this call, while the tests get their key-coded colours from
// the palette object. The result may be translucent, so blend it with Over before comparing it
// with a grabbed pixel where something shows through.
QColor ThemeColour(const char* key) {
    return ThemeRegistry().value(QLatin1String(key)).value<QColor>();
}

// One scene passes through four states in turn. Each case sets the focus, then the pointer, waits
// for the top edge to take its colour, and then reads the bottom edge and the fill from one grab.
TEST(ListStyle, TheBorderIsTheTextFieldBorderAtRestAndThePointerOverBorderUnderThePointer) {
    // Declared before the harness, so it is destroyed after it and outlives the scene that is
    // drawn with it.
    KeyCodedPalette palette(ThemeRegistry::Application());
    // Two rows leave the lower part of the 140 high box empty for the last case, and the button
    // gives the focus somewhere to go outside the list.
    StyleHarness h(QStringLiteral(R"(
        ListBox {
            objectName: "Box"
            x: 20; y: 20; width: 200; height: 140
            ListView {
                objectName: "List"
                anchors.fill: parent
                model: ["One", "Two"]
                delegate: ItemDelegate { objectName: "Row" + index; width: ListView.view.width; text: modelData }
            }
        }
        Button { objectName: "Elsewhere"; x: 260; y: 20; text: "Away" })"),
                   QSize(360, 200));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* box = h.Find(QStringLiteral("Box"));
    QQuickItem* list = h.Find(QStringLiteral("List"));
    ASSERT_TRUE(box && list);
    // The view creates its delegates while it lays itself out, not necessarily by the time the
    // scene is loaded. Row0 is looked up only after Row1 exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.Find(QStringLiteral("Row1")) != nullptr; }, kWaitMs));
    QQuickItem* row = h.Find(QStringLiteral("Row0"));

    // The rest border runs from the dark border colour at the top to the light one at the bottom;
    // under the pointer it is the pointer-over brush all round.
    const QColor restTop = palette.ColourOf(QStringLiteral("Color/Control.Border.Dark"));
    const QColor restBottom = palette.ColourOf(QStringLiteral("Color/Control.Border.Light"));
    // The brush may let its backdrop through, so the expected value is its blend over the sentinel
    // colour and not the raw brush.
    const QColor over = Over(ThemeColour("TextControlBorderBrushPointerOver"), kStyleSentinel);
    ASSERT_TRUE(restTop.isValid() && restBottom.isValid());
    // If the two colours were close, the wait on the top edge would accept a border still at rest,
    // and the hover cases would prove nothing.
    ASSERT_FALSE(NearColour(over, restTop));
    enum class Pointer { Away, OverARow, OverTheEmptyPart };
    const struct {
        const char* state;
        Pointer pointer;
        bool focused;
        // Top and bottom are kept apart because the rest border changes from one to the other; the
        // pointer-over cases expect the same colour at both.
        QColor top;
        QColor bottom;
    } kCases[] = {
        {"rest", Pointer::Away, false, restTop, restBottom},
        {"keyboard focus, pointer away", Pointer::Away, true, restTop, restBottom},
        {"pointer over a row", Pointer::OverARow, false, over, over},
        {"pointer over the list below its rows", Pointer::OverTheEmptyPart, false, over, over},
    };
    const double w = box->width();
    // The centre of the last pixel row: 140 - 0.5 = 139.5 in the box, which is 159.5 in the scene
    // and so reads pixel row 159.
    const double bottom = box->height() - 0.5;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        // The cases share one scene, so focus left by an earlier case would carry over. Both
        // branches therefore set it explicitly.
        if (c.focused) {
            list->forceActiveFocus();
            ASSERT_TRUE(list->hasActiveFocus());
        } else {
            h.Find(QStringLiteral("Elsewhere"))->forceActiveFocus();
        }
        switch (c.pointer) {
            case Pointer::Away:
                h.PointerAway();
                break;
            case Pointer::OverARow:
                h.Hover(*row);
                break;
            case Pointer::OverTheEmptyPart:
                // 0.85 of the box height of 140 is 119, below the two rows but still inside the
                // list.
                QTest::mouseMove(&h.Window(), h.At(*box, 0.5, 0.85));
                break;
        }
        // The new state may take some frames to appear, so every attempt grabs the window anew.
        // The grab in the failure message is made only when the wait has failed.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return NearColour(PixelOf(h.Grab(), *box, {w / 2, 0.5}), c.top);
            },
            kWaitMs))
            << HexOf(PixelOf(h.Grab(), *box, {w / 2, 0.5})) << " for " << HexOf(c.top);
        // One grab serves both probes below, so the bottom edge and the fill come from the same
        // frame.
        const QImage grab = h.Grab();
        EXPECT_TRUE(NearColour(PixelOf(grab, *box, {w / 2, bottom}), c.bottom))
            << HexOf(PixelOf(grab, *box, {w / 2, bottom})) << " for " << HexOf(c.bottom);
        // Inside the border, in the list padding, the text fields' fill.
        EXPECT_TRUE(NearColour(PixelOf(grab, *box, {w / 2, 2.5}), ThemeColour("TextControlBackground")))
            << HexOf(PixelOf(grab, *box, {w / 2, 2.5}));
    }
    // The rows sit inside the border and the list padding of 3, with their margin of 1 above.
    EXPECT_DOUBLE_EQ(list->mapToItem(box, QPointF(0, 0)).x(), 1 + 3);
    // The margin is an inset within the row, so it does not shift the row itself: the row's origin
    // is at 1 + 3 = 4, and its background starts one unit further down.
    EXPECT_DOUBLE_EQ(row->mapToItem(box, QPointF(0, 0)).y(), 1 + 3);
    EXPECT_EQ(row->property("topInset").toDouble(), 1);
    EXPECT_EQ(row->property("leftPadding").toDouble(), 6);
    EXPECT_EQ(row->property("rightPadding").toDouble(), 15);
}

// Calls the bar's itemAt by name through the meta-object system, which needs no C++ header for the
// control. The result stays null if the call fails, so check it before use.
QQuickItem* BarItem(QObject* bar, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// A menu bar with a drop-down menu, a context menu, and a separator in each and one outside both.
const char* const kMenusQml = R"(
        MenuBar {
            objectName: "Bar"
            width: parent.width
            Menu {
                objectName: "DropDown"
                title: "File"
                MenuItem { objectName: "DropDownEntry"; text: "Open" }
                MenuSeparator { objectName: "DropDownSeparator" }
                MenuItem { text: "Close" }
            }
        }
        Menu {
            id: context
            objectName: "Context"
            MenuItem { objectName: "ContextEntry"; text: "Copy" }
            MenuSeparator { objectName: "ContextSeparator" }
            MenuItem { text: "Paste" }
        }
        Column {
            x: 20; y: 320; width: 200
            MenuSeparator { objectName: "LooseSeparator"; width: parent.width }
        }
        function openBoth() { context.popup(240, 60); }
)";

// Checks geometry only, which is why no key-coded palette is set up. Padding is checked twice: as
// a property, and as the place where the content really ends up.
TEST(MenuStyle, MenuBarTitlesAndMenuEntriesTakeTheirOwnPaddingAndRounding) {
    StyleHarness h(QString::fromLatin1(kMenusQml), QSize(480, 360));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    QObject* bar = h.FindObject(QStringLiteral("Bar"));
    ASSERT_NE(bar, nullptr);
    QQuickItem* title = BarItem(bar, 0);
    ASSERT_NE(title, nullptr);
    // The bar: the menu padding around titles, as high as they are.
    EXPECT_EQ(bar->property("topPadding").toDouble(), 3);
    EXPECT_EQ(bar->property("leftPadding").toDouble(), 5);
    // The bar adds its top and bottom padding to the title's implicit height, so a title 24 high
    // would make a bar of 24 + 3 + 3 = 30.
    EXPECT_DOUBLE_EQ(bar->property("implicitHeight").toDouble(), title->implicitHeight() + 3 + 3);
    // The click opens the drop-down menu, and openBoth then pops up only the context menu. The
    // click has to come first, since by default a press outside an open menu closes it.
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(*title));
    QMetaObject::invokeMethod(&h.Window(), "openBoth");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* a = h.Find(QStringLiteral("DropDownEntry"));
            QQuickItem* b = h.Find(QStringLiteral("ContextEntry"));
            return a && b && a->isVisible() && b->isVisible();
        },
        kWaitMs));
    const struct {
        const char* what;
        QQuickItem* item;
        // The values are positional: left, top, right, bottom padding, then the background's
        // corner radius.
        double left, top, right, bottom, radius;
    } kCases[] = {
        {"menu bar title", title, 10, 5, 10, 5, 4},
        {"drop-down menu entry", h.Find(QStringLiteral("DropDownEntry")), 12, 6, 12, 6, 5},
        {"context menu entry", h.Find(QStringLiteral("ContextEntry")), 12, 6, 12, 6, 5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The entries were looked up by name when the table was built, so a missing one shows up
        // here as null before it is dereferenced.
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(c.item->property("leftPadding").toDouble(), c.left);
        EXPECT_EQ(c.item->property("topPadding").toDouble(), c.top);
        EXPECT_EQ(c.item->property("rightPadding").toDouble(), c.right);
        EXPECT_EQ(c.item->property("bottomPadding").toDouble(), c.bottom);
        // The position of the content item shows that the control's layout applies the padding,
        // which the property values alone would not.
        QQuickItem* content = c.item->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        EXPECT_DOUBLE_EQ(content->x(), c.left);
        EXPECT_DOUBLE_EQ(content->y(), c.top);
        QQuickItem* background = c.item->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        // A background without a radius property would read as 0 here and fail, so the check also
        // requires a shape that can be rounded.
        EXPECT_EQ(background->property("radius").toDouble(), c.radius);
    }
}

// The same component is placed in a drop-down menu, in a context menu and in a plain column.
// Opacity, margins and the painted pixel are compared for each.
TEST(MenuStyle, ASeparatorInAMenuIsHalfOpaqueWithTheMenuMarginAndElsewhereOpaqueWithout) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QString::fromLatin1(kMenusQml), QSize(480, 360));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {},
                      h.At(*BarItem(h.FindObject(QStringLiteral("Bar")), 0)));
    QMetaObject::invokeMethod(&h.Window(), "openBoth");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* a = h.Find(QStringLiteral("DropDownSeparator"));
            QQuickItem* b = h.Find(QStringLiteral("ContextSeparator"));
            // An item can be visible before it has been laid out. The width condition holds the
            // test back until the context separator has a size to measure.
            return a && b && a->isVisible() && b->isVisible() && b->width() > 0;
        },
        kWaitMs));
    const QColor menu = palette.ColourOf(QStringLiteral("Color/Menu.Background"));
    const QColor menuLine = palette.ColourOf(QStringLiteral("SystemBaseMediumLowColor"));
    const QColor plainLine = palette.ColourOf(QStringLiteral("Color/Separator.Background"));
    // An invalid QColor has channels of 0 and would be blended as black, so a missing key is
    // caught here and not as a puzzling pixel mismatch.
    ASSERT_TRUE(menu.isValid() && menuLine.isValid() && plainLine.isValid());
    const struct {
        const char* name;
        double opacity;
        double margin;
        QColor line;
    } kCases[] = {
        {"DropDownSeparator", 0.5, 5, Over(menuLine, menu, 0.5)},
        {"ContextSeparator", 0.5, 5, Over(menuLine, menu, 0.5)},
        {"LooseSeparator", 1, 0, plainLine},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QQuickItem* separator = h.Find(QLatin1String(c.name));
        ASSERT_NE(separator, nullptr);
        EXPECT_EQ(separator->opacity(), c.opacity);
        QQuickItem* line = separator->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(line, nullptr);
        // The margin on every side of the one-unit line.
        EXPECT_DOUBLE_EQ(line->x(), c.margin);
        EXPECT_DOUBLE_EQ(line->y(), c.margin);
        // What remains to the right of the line: for the loose separator, 200 - 0 - 200 = 0.
        EXPECT_DOUBLE_EQ(separator->width() - line->x() - line->width(), c.margin);
        // In a menu this is 5 + 1 + 5 = 11, and elsewhere 0 + 1 + 0 = 1.
        EXPECT_DOUBLE_EQ(separator->height(), c.margin + 1 + c.margin);
        // Probes the middle of the line at half its one-unit height, the only pixel row it has,
        // and repeats until the menu is painted in its final colours.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return NearColour(PixelOf(h.Grab(), *line, {line->width() / 2, 0.5}), c.line);
            },
            kWaitMs))
            << HexOf(PixelOf(h.Grab(), *line, {line->width() / 2, 0.5})) << " for " << HexOf(c.line);
    }
}

// Texts a user can copy, one disabled; beside them a field that takes the focus elsewhere.
const char* const kSelectableQml = R"(
        Column {
            x: 10; y: 10; spacing: 12
            SelectableText { objectName: "First"; text: "Tuned to 145.500 MHz" }
            SelectableText { objectName: "Second"; text: "Second text" }
            SelectableText { objectName: "Empty"; width: 120; height: 20; text: "" }
            SelectableText { objectName: "Disabled"; text: "Not offered"; enabled: false }
        }
)";

TEST(SelectableTextStyle, TheSharedMenuCopiesExactlyTheSelectionOfTheTextItWasOpenedOn) {
    StyleHarness h(QString::fromLatin1(kSelectableQml), QSize(420, 300));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The menu taken from the first text is the reference for the whole test: the other texts are
    // compared with it, and its visible property tells whether a menu is open.
    QObject* shared = h.FindObject(QStringLiteral("First"))->property("contextMenu").value<QObject*>();
    ASSERT_NE(shared, nullptr);
    // Right-clicks the middle of a text and waits until the Copy entry has a width as well as
    // being visible, because choose clicks at the middle of an entry.
    auto open = [&](QQuickItem& text) {
        QTest::mouseClick(&h.Window(), Qt::RightButton, {}, h.At(text, 0.5, 0.5));
        return QTest::qWaitFor(
            [&] {
                QQuickItem* copy = h.Find(QStringLiteral("SelectableTextCopy"));
                return shared->property("visible").toBool() && copy && copy->isVisible() && copy->width() > 0;
            },
            kWaitMs);
    };
    // Needs the menu to be open. Returns once the menu has closed, so the next open cannot mistake
    // the old showing for a new one.
    auto choose = [&](const char* entry) {
        QQuickItem* item = h.Find(QLatin1String(entry));
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(*item, 0.5, 0.5));
        return QTest::qWaitFor([&] { return !shared->property("visible").toBool(); }, kWaitMs);
    };

    const struct {
        const char* name;
        // The end is exclusive: in "Tuned to 145.500 MHz" the digits start at index 9 and take 7
        // characters, so 9 to 16 selects "145.500".
        int start, end;  // the selection made before the menu opens
        bool copyEnabled;
        bool selectAllEnabled;
        const char* copied;  // null: Copy is not offered and the clipboard keeps its text
    } kCases[] = {
        {"First", 9, 16, true, true, "145.500"},
        {"Second", 0, 6, true, true, "Second"},
        {"Empty", 0, 0, false, false, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QQuickItem* text = h.Find(QLatin1String(c.name));
        ASSERT_NE(text, nullptr);
        // Every text offers the one menu object.
        EXPECT_EQ(text->property("contextMenu").value<QObject*>(), shared);
        // Resets the clipboard for each case, so text copied by an earlier case cannot satisfy the
        // check, and an unwanted write in the empty case would show.
        clipboard->setText(QStringLiteral("before"));
        // Selecting before the right click means the selection has to survive the opening of the
        // menu for Copy to deliver it.
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, c.start), Q_ARG(int, c.end));
        ASSERT_TRUE(open(*text));
        QQuickItem* copy = h.Find(QStringLiteral("SelectableTextCopy"));
        QQuickItem* selectAll = h.Find(QStringLiteral("SelectableTextSelectAll"));
        ASSERT_TRUE(copy && selectAll);
        EXPECT_EQ(copy->property("text").toString(), QStringLiteral("Copy"));
        EXPECT_EQ(selectAll->property("text").toString(), QStringLiteral("Select All"));
        // Copy depends on a selection and Select All on there being text, so the empty text has
        // both entries disabled.
        EXPECT_EQ(copy->isEnabled(), c.copyEnabled);
        EXPECT_EQ(selectAll->isEnabled(), c.selectAllEnabled);
        if (c.copied) {
            ASSERT_TRUE(choose("SelectableTextCopy"));
            // The menu closing does not show that the clipboard has already been written, so the
            // text is waited for separately.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return clipboard->text() == QLatin1String(c.copied); }, kWaitMs))
                << clipboard->text().toStdString();
        } else {
            // Escape closes the menu without choosing an entry. The wait after it leaves the menu
            // closed for the next open.
            QTest::keyClick(&h.Window(), Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shared->property("visible").toBool(); }, kWaitMs));
            EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
        }
    }

    // Select All on the second text selects all of it, and none of the first.
    QQuickItem* second = h.Find(QStringLiteral("Second"));
    ASSERT_TRUE(open(*second));
    ASSERT_TRUE(choose("SelectableTextSelectAll"));
    // The loop had selected only the first 6 characters of this text, so the full string can come
    // only from the Select All entry.
    EXPECT_EQ(second->property("selectedText").toString(), QStringLiteral("Second text"));
    // The loop had selected "145.500" in the first text, so this also requires that selection to
    // have been given up since.
    EXPECT_TRUE(h.Find(QStringLiteral("First"))->property("selectedText").toString().isEmpty());

    // A disabled text offers no menu: a right click on it opens nothing, while one on an enabled
    // text right after does.
    QQuickItem* disabled = h.Find(QStringLiteral("Disabled"));
    EXPECT_EQ(disabled->property("contextMenu").value<QObject*>(), nullptr);
    QTest::mouseClick(&h.Window(), Qt::RightButton, {}, h.At(*disabled, 0.5, 0.5));
    // There is no event to wait for when nothing should happen, so a frame is let through to give
    // a wrongly opened menu the chance to appear.
    ASSERT_TRUE(h.WaitForFrame());
    EXPECT_FALSE(shared->property("visible").toBool());
    ASSERT_TRUE(open(*h.Find(QStringLiteral("Empty"))));
    QObject* target = nullptr;
    // The target may be held by the menu or by one of its ancestors, so the search climbs the
    // parents and stops at the first non-null one. If none has it, target stays null and the
    // comparison fails. The menu was last opened on the empty text, which must therefore be the
    // target.
    for (QObject* object = shared; object && !target; object = object->parent()) {
        target = object->property("target").value<QObject*>();
    }
    EXPECT_EQ(target, h.FindObject(QStringLiteral("Empty")));
}

}  // namespace list_menu_style_test
