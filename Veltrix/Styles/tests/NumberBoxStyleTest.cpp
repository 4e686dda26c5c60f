// The number box as one rounded field: which corners of its text fill are round for each side of
// its spinner, which border line its spinner buttons carry, how big their glyphs are drawn, and
// that texts which are no number never reach its value, typed as a user types them.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>
#include <cmath>
#include <string>
#include <vector>

#include "Veltrix/Controls/LayoutConverters.h"
#include "Veltrix/Styles/StyleRows.h"
#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/SceneTexts.h"
#include "testing/StyleHarness.h"
#include "testing/WheelInput.h"

namespace number_box_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::kStyleSentinel;
using veltrix::testing::NearColour;
using veltrix::testing::SendWheel;
using veltrix::testing::StyleHarness;

// The longest a poll may take, in milliseconds. QTest::qWaitFor returns as soon as its condition
// holds, so a passing test doesn't spend this time; only a condition that stays false costs the
// full 20 seconds.
constexpr int kWaitMs = 20000;

// The colour of the one pixel that holds a point given in the item's own coordinates. Points are
// passed as pixel centres: in an item 160 wide at scene x 20, 0.5 maps to 20.5 and reads column
// 20, while 159.5 reads column 179, the last one inside. A plain 160 would read column 180,
// already outside. This counts one grab pixel for each scene unit.
QColor PixelOf(const QImage& grab, const QQuickItem& item, QPointF point) {
    const QPointF at = item.mapToScene(point);
    return grab.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

// A null item passes through as null, so a lookup built on another lookup needs no check of its
// own: the ASSERT_TRUE that follows in each test catches a failure of either.
QQuickItem* Child(QQuickItem* item, const char* name) {
    return item ? item->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

// A value that can't be turned into a colour comes back as an invalid QColor, not as an error, so
// a wrong key has to be caught by the caller's own check.
QColor ThemeColour(const char* key) {
    return ThemeRegistry().value(QString::fromLatin1(key)).value<QColor>();
}

// Joins four named entries of a map into text such as "4,0,0,4", so one comparison covers all four
// and a failure prints them all. An entry that is missing reads as 0, and a value that is no map
// gives "0,0,0,0"; a caller that must tell "nothing" from "all zero" has to test the value first,
// as the converter test does.
std::string Sides(const QVariant& value, const char* a, const char* b, const char* c, const char* d) {
    const QVariantMap m = value.toMap();
    auto n = [&](const char* k) { return QString::number(m.value(QString::fromLatin1(k)).toDouble()); };
    return QStringLiteral("%1,%2,%3,%4").arg(n(a), n(b), n(c), n(d)).toStdString();
}
// The order runs clockwise from the top left. The first test relies on it when it pairs the
// numbers with its sample points.
std::string Corners(const QVariant& v) {
    return Sides(v, "topLeft", "topRight", "bottomRight", "bottomLeft");
}
// The order is left, top, right, bottom, the same in which the expected texts of the tests are
// written.
std::string Thickness(const QVariant& v) {
    return Sides(v, "left", "top", "right", "bottom");
}

// Moves the spinner of one living box from right to left and back. Each time it checks the radius
// the box reports and then the pixels drawn. The return to the first side catches a radius that
// follows the first change but not a later one.
TEST(NumberBoxStyle, TextFillKeepsTheControlsRoundCornersOnlyAwayFromTheSpinner) {
    // Declared before the harness, so it is destroyed after it: the window is already gone when
    // the palette's destructor runs.
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        NumberBox { objectName: "Box"; x: 20; y: 20; width: 160; value: 5 })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* box = h.Find(QStringLiteral("Box"));
    QQuickItem* field = Child(h.Find(QStringLiteral("Box"), QStringLiteral("background")), "NumberBoxField");
    ASSERT_TRUE(box && field);
    // The probes below compare with this key's colour, so the box must really be using it;
    // otherwise a mismatch would say nothing about the corners.
    ASSERT_EQ(box->property("fieldFillKey").toString().toStdString(), "TextControlBackground");
    const QColor fill = ThemeColour("TextControlBackground");
    // The sentinel stands for "nothing drawn here". A fill close to it would make a painted pixel
    // and an empty one look alike.
    ASSERT_FALSE(NearColour(fill, kStyleSentinel));
    // A corner of radius 4 leaves its outermost pixel to the frame; a square one fills it.
    const struct {
        const char* side;
        int location;
        const char* corners;  // top-left, top-right, bottom-right, bottom-left
    } kCases[] = {
        {"spinner right", Qt::AlignRight, "4,0,0,4"},
        {"spinner left", Qt::AlignLeft, "0,4,4,0"},
        {"spinner right again", Qt::AlignRight, "4,0,0,4"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.side);
        box->setProperty("spinnerLocation", c.location);
        EXPECT_EQ(Corners(box->property("fieldCornerRadius")), c.corners);
        const double w = field->width(), fh = field->height();
        // The centres of the field's four corner pixels, clockwise from the top left like the
        // numbers in the expected text.
        const QPointF at[] = {{0.5, 0.5}, {w - 0.5, 0.5}, {w - 0.5, fh - 0.5}, {0.5, fh - 0.5}};
        // Reads the digits at places 0, 2, 4 and 6, between the commas: "4,0,0,4" gives true,
        // false, false, true. This works for radii of one digit only; a longer number would shift
        // the places after it.
        const bool round[] = {c.corners[0] == '4', c.corners[2] == '4', c.corners[4] == '4',
                              c.corners[6] == '4'};
        // A corner is wrong when "shows the fill" equals "is round": a round corner that is
        // filled, or a square one that isn't. The middle must show the fill as well, so that a
        // field not yet painted can't pass for one with its round corners left free.
        auto matches = [&](const QImage& grab) {
            for (int i = 0; i < 4; ++i) {
                if (NearColour(PixelOf(grab, *field, at[i]), fill) == round[i]) {
                    return false;
                }
            }
            return NearColour(PixelOf(grab, *field, {w / 2, fh / 2}), fill);
        };
        // The first grabs after the change may still show the spinner's former side, so the
        // picture is polled until it fits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return matches(h.Grab()); }, kWaitMs));
        const QImage grab = h.Grab();
        for (int i = 0; i < 4; ++i) {
            const QColor pixel = PixelOf(grab, *field, at[i]);
            EXPECT_EQ(NearColour(pixel, fill), !round[i]) << "corner " << i << ": " << HexOf(pixel);
        }
        // The frame itself is round at all four corners: its outermost corner pixels show what lies
        // behind the box.
        const double bw = box->width(), bh = box->height();
        for (const QPointF corner : {QPointF(0.5, 0.5), QPointF(bw - 0.5, 0.5), QPointF(bw - 0.5, bh - 0.5),
                                     QPointF(0.5, bh - 0.5)}) {
            EXPECT_TRUE(NearColour(PixelOf(grab, *box, corner), kStyleSentinel))
                << HexOf(PixelOf(grab, *box, corner));
        }
        // The field sits on the side away from the spinner.
        QQuickItem* up = h.Find(QStringLiteral("BoxUp"));
        ASSERT_NE(up, nullptr);
        // An empty point is the item's top left corner, so these are the left edges of the upper
        // button and of the field in the scene.
        const double upX = up->mapToScene({}).x(), fieldX = field->mapToScene({}).x();
        // Compares two truths, so it checks both directions: the button must lie left of the field
        // with the spinner on the left, and must not with the spinner on the right.
        EXPECT_EQ(upX < fieldX, c.location == Qt::AlignLeft);
    }
}

TEST(NumberBoxStyle, SpinnerButtonsCarryTheBoxBorderOnTheSideTowardsTheTextOnly) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    // The four border widths all differ, so a number in a button's border tells which side of the
    // box it was taken from: 3 can only be the right line, 1 only the left.
    StyleHarness h(QStringLiteral(R"(
        NumberBox {
            objectName: "Box"; x: 20; y: 20; width: 160; height: 40; value: 5
            borderThickness: ({ left: 1, top: 2, right: 3, bottom: 4 })
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* box = h.Find(QStringLiteral("Box"));
    QQuickItem* up = h.Find(QStringLiteral("BoxUp"));
    QQuickItem* down = h.Find(QStringLiteral("BoxDown"));
    ASSERT_TRUE(box && up && down);
    const QColor fill = ThemeColour("RepeatButtonBackground");
    ASSERT_TRUE(fill.isValid());
    const struct {
        const char* side;
        int location;
        const char* border;
        // Both columns count from the button's left edge, for a button 18 wide. With the spinner
        // on the left, the line of 3 pixels fills columns 15 to 17: 16.5 is its middle and 14.5
        // the first column beside it. With the spinner on the right, the line of 1 pixel is column
        // 0, and column 1 lies beside it.
        double borderX;  // a pixel column inside the border line, and one just beside it
        double fillX;
    } kCases[] = {
        {"spinner left", Qt::AlignLeft, "0,0,3,0", 18 - 1.5, 18 - 3.5},
        {"spinner right", Qt::AlignRight, "1,0,0,0", 0.5, 1.5},
        {"spinner left again", Qt::AlignLeft, "0,0,3,0", 18 - 1.5, 18 - 3.5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.side);
        box->setProperty("spinnerLocation", c.location);
        // The same buttons, never rebuilt, take the other side's border.
        EXPECT_EQ(h.Find(QStringLiteral("BoxUp")), up);
        EXPECT_EQ(h.Find(QStringLiteral("BoxDown")), down);
        for (QQuickItem* button : {up, down}) {
            EXPECT_EQ(Thickness(button->property("borderThickness")), c.border)
                << button->objectName().toStdString();
        }
        // Drawn: the border line is not the buttons' fill; beside it the fill shows. The top rows
        // of the upper button and the bottom rows of the lower one are clear of the glyph.
        const double upY = 1.5, downY = down->height() - 1.5;
        // Both halves of the condition are needed. The column of the new line was plain fill while
        // the spinner was on the other side, so waiting for it to differ from the fill rules out
        // the old picture; the fill beside it shows that the button itself is painted.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage grab = h.Grab();
                return NearColour(PixelOf(grab, *up, {c.fillX, upY}), fill) &&
                       !NearColour(PixelOf(grab, *up, {c.borderX, upY}), fill);
            },
            kWaitMs))
            << HexOf(PixelOf(h.Grab(), *up, {c.fillX, upY})) << " for " << HexOf(fill);
        const QImage grab = h.Grab();
        EXPECT_TRUE(NearColour(PixelOf(grab, *down, {c.fillX, downY}), fill))
            << HexOf(PixelOf(grab, *down, {c.fillX, downY}));
        for (QQuickItem* button : {up, down}) {
            const QColor line = PixelOf(grab, *button, {c.borderX, button == up ? upY : downY});
            EXPECT_FALSE(NearColour(line, fill)) << HexOf(line);
            // Differing from the fill isn't enough, since a gap would differ too. The column must
            // not show the sentinel either, which proves that something is drawn there.
            EXPECT_FALSE(NearColour(line, kStyleSentinel)) << HexOf(line);
        }
        // The side away from the text has no line of the buttons' own.
        const double farX = c.location == Qt::AlignLeft ? 0.5 : 18 - 0.5;
        EXPECT_TRUE(NearColour(PixelOf(grab, *up, {farX, up->height() / 2}), fill))
            << HexOf(PixelOf(grab, *up, {farX, up->height() / 2}));
    }
}

// The expected sizes follow one factor for both directions, the smallest of 1, 12 / width and 12 /
// height. For 24x12 it is 0.5, giving 12x6; for 6x18 it is 12 / 18, giving 4x12; for 8x8 it would
// be 1.5 but is held at 1, so the glyph stays as it is.
TEST(NumberBoxStyle, SpinnerGlyphsShrinkToTheIconSizeKeepingTheirProportionsAndNeverGrow) {
    const struct {
        int width, height;
        double shownWidth, shownHeight;
    } kCases[] = {
        {16, 16, 12, 12},
        {8, 8, 8, 8},
        {24, 12, 12, 6},
        {6, 18, 4, 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // A new window for each case, because the glyph's size is written into the QML text.
        StyleHarness h(QStringLiteral(R"(
            NumberBox {
                objectName: "Box"; x: 20; y: 20; width: 160; height: 40
                increaseGlyph: Component { Rectangle { objectName: "Glyph"; color: "red"; implicitWidth: %1; implicitHeight: %2 } }
            })")
                           .arg(c.width)
                           .arg(c.height));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QQuickItem* glyph = h.Find(QStringLiteral("Glyph"));
        QQuickItem* up = h.Find(QStringLiteral("BoxUp"));
        ASSERT_TRUE(glyph && up);
        // Until the glyph has been given a width there is no rectangle to measure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return glyph->width() > 0; }, kWaitMs));
        // Mapped to the scene, the rectangle includes any scaling by the glyph or its parents. The
        // glyph's own width may still be the unscaled one, so it can't be compared directly.
        const QRectF shown = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        EXPECT_NEAR(shown.width(), c.shownWidth, 0.01);
        EXPECT_NEAR(shown.height(), c.shownHeight, 0.01);
        // Centred in its button.
        const QPointF centre = up->mapToScene(QPointF(up->width() / 2, up->height() / 2));
        // Half a pixel of leeway, and a little for rounding, lets the glyph be placed on whole
        // pixels.
        EXPECT_NEAR(shown.center().x(), centre.x(), 0.51);
        EXPECT_NEAR(shown.center().y(), centre.y(), 0.51);
        // And drawn at that size: red across the shown width's middle row, not beyond it.
        ASSERT_TRUE(h.WaitForFrame());
        const QImage grab = h.Grab();
        const int row = int(std::floor(shown.center().y()));
        int red = 0;
        // Counts along one row through the glyph's centre and over the button's whole width, so
        // red beyond the expected size is counted too and makes the sum too large.
        for (int x = int(up->mapToScene({}).x()); x < int(up->mapToScene({up->width(), 0}).x()); ++x) {
            red += NearColour(grab.pixelColor(x, row), QColor(255, 0, 0), 8) ? 1 : 0;
        }
        // One pixel of leeway, since an edge that falls between two pixels is blended and may not
        // count as red.
        EXPECT_NEAR(red, c.shownWidth, 1.0);
    }
}

TEST(NumberBoxStyle, RepeatButtonRowsGiveTheSpinnerItsStateFillsAndEveryOtherRepeatButtonItsOwnBorder) {
    using namespace veltrix::styles;
    // Asks the style's rows directly, with no window. An empty class name adds no class at all,
    // and a property for which no row gives a value reads "(nothing)", which can't be mistaken for
    // a row's own text.
    auto text = [](std::string_view type, std::string_view cls, uint32_t states, const char* property) {
        StyledElement element{type, {}, states, {}};
        if (!cls.empty()) {
            element.classes.push_back(cls);
        }
        const auto value = Resolve(Rows(), element, kControl, property);
        return value ? std::string(value->text) : std::string("(nothing)");
    };
    const struct {
        const char* type;
        const char* cls;
        // A set of state bits, 0 for a button at rest. The cases add one bit after another to fix
        // which state wins: pressed over pointer-over, and disabled over both.
        uint32_t states;
        const char* property;
        const char* expected;
    } kCases[] = {
        {"RepeatButton", "ButtonSpinner", 0, "Background", "RepeatButtonBackground"},
        {"RepeatButton", "ButtonSpinner", kPointerOver, "Background", "RepeatButtonBackgroundPointerOver"},
        {"RepeatButton", "ButtonSpinner", kPointerOver | kPressed, "Background",
         "RepeatButtonBackgroundPressed"},
        {"RepeatButton", "ButtonSpinner", kPointerOver | kPressed | kDisabled, "Background",
         "RepeatButtonBackgroundDisabled"},
        {"RepeatButton", "ButtonSpinner", kDisabled, "Foreground", "RepeatButtonForegroundDisabled"},
        {"RepeatButton", "ButtonSpinner", 0, "Foreground", "(nothing)"},
        // A repeat button's border, unless a class row sets its own; a push button is no repeat
        // button.
        {"RepeatButton", "", 0, "BorderThickness", "Thickness/Button.Border"},
        {"RepeatButton", "ToolBar_RepeatButton", 0, "BorderThickness", "0,0,0,0"},
        {"NumericUpDown", "", 0, "BorderThickness", "Thickness/Control.Border"},
        // Only the spinner's buttons take the spinner's fills.
        {"RepeatButton", "", kPointerOver, "Background", "(nothing)"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(text(c.type, c.cls, c.states, c.property), c.expected)
            << c.type << "." << c.cls << " states " << c.states << " " << c.property;
    }
}

TEST(NumberBoxStyle, TheConvertersTakeTheThemesValuesAndRefuseWhatIsNone) {
    const LayoutConverters converters;
    // Every number is different, so a converter that picks the wrong corner or side shows up in
    // the result.
    const QVariantMap radius{{"topLeft", 4}, {"topRight", 5}, {"bottomRight", 6}, {"bottomLeft", 7}};
    const QVariantMap thickness{{"left", 1}, {"top", 2}, {"right", 3}, {"bottom", 4}};
    QVariantMap broken = radius;
    // Only the top right is broken, yet the case below asks for the left corners, which don't use
    // it. The radius must be refused all the same: it is judged as a whole, not just by the
    // numbers that are needed.
    broken.insert(QStringLiteral("topRight"), std::nan(""));
    const struct {
        const char* name;
        QVariant result;
        const char* expected;  // "" for undefined
    } kCases[] = {
        {"left corners", converters.cornerRadius("Left", radius), "4,0,0,7"},
        {"right corners", converters.cornerRadius("Right", radius), "0,5,6,0"},
        {"top corners", converters.cornerRadius("Top", radius), "4,5,0,0"},
        {"bottom corners", converters.cornerRadius("Bottom", radius), "0,0,6,7"},
        {"left side", converters.thickness("Left", thickness), "1,0,0,0"},
        {"right side", converters.thickness("Right", thickness), "0,0,3,0"},
        {"radius of a thickness", converters.cornerRadius("Left", thickness), ""},
        {"thickness of a radius", converters.thickness("Left", radius), ""},
        {"radius with no number", converters.cornerRadius("Left", broken), ""},
        {"an unknown side", converters.cornerRadius("Sideways", radius), ""},
        {"nothing", converters.thickness("Left", QVariant()), ""},
    };
    for (const auto& c : kCases) {
        // The kind is read from the result itself. Printed by the other kind's function, a radius
        // or thickness would come out as "0,0,0,0", because missing entries read as 0.
        const bool isRadius = c.result.toMap().contains(QStringLiteral("topLeft"));
        // An undefined result is sorted out before printing for the same reason: it too would read
        // "0,0,0,0". A converter that answers with an empty map instead of nothing therefore
        // fails.
        const std::string shown = !c.result.isValid() ? ""
                                  : isRadius          ? Corners(c.result)
                                                      : Thickness(c.result);
        EXPECT_EQ(shown, c.expected) << c.name;
    }
}

TEST(NumberBoxStyle, HoldingASpinnerButtonStepsAgainAndAgain) {
    // The handler writes each reported value back, so every step starts from the one before. The
    // maximum leaves ample room for the steps that arrive while the button is held.
    StyleHarness h(QStringLiteral(R"(
        NumberBox {
            objectName: "Box"; x: 20; y: 20; width: 160; height: 40; value: 0; maximum: 1000
            onValueModified: v => value = v
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    QQuickItem* box = h.Find(QStringLiteral("Box"));
    QQuickItem* down = h.Find(QStringLiteral("BoxDown"));
    QQuickItem* up = h.Find(QStringLiteral("BoxUp"));
    ASSERT_TRUE(box && up && down);
    // Only the press is sent. The wait below keeps events running, so the button can repeat while
    // it is down.
    QTest::mousePress(&h.Window(), Qt::LeftButton, Qt::NoModifier, h.At(*up));
    // A single step gives 1, so 3 can be reached only by repeating.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->property("value").toDouble() >= 3; }, kWaitMs))
        << box->property("value").toDouble();
    QTest::mouseRelease(&h.Window(), Qt::LeftButton, Qt::NoModifier, h.At(*up));
    // Read after the release, because the value may have passed 3 by then. The click on the lower
    // button must take exactly one from this number.
    const double held = box->property("value").toDouble();
    QTest::mouseClick(&h.Window(), Qt::LeftButton, Qt::NoModifier, h.At(*down));
    EXPECT_EQ(box->property("value").toDouble(), held - 1);
    // The buttons never take the keyboard from the text.
    EXPECT_FALSE(up->hasActiveFocus());
    EXPECT_FALSE(down->hasActiveFocus());
}

// Texts typed into a number box, and the value it must keep for each.
TEST(NumberBoxStyle, TypedTextsThatAreNoFiniteNumberKeepTheValue) {
    // Each box counts its reports, which tells a refused text from one reported with the old
    // value: both would leave the value as it was.
    StyleHarness h(QStringLiteral(R"(
        NumberBox {
            objectName: "Real"; x: 20; y: 20; width: 160; value: 2.5
            property int modified: 0
            onValueModified: v => { modified++; value = v }
        }
        NumberBox {
            objectName: "Whole"; x: 20; y: 80; width: 160; value: 7; wholeNumbers: true
            property int modified: 0
            onValueModified: v => { modified++; value = v }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    // Typed keys need an active window to reach the focused item.
    h.Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.Window()));
    const struct {
        const char* box;
        const char* typed;
        double value;  // afterwards
        // A running count for each box, as the boxes live through all the cases. The order of the
        // rows therefore matters: a row for "Real" placed after "3.25" would start from 3.25 and
        // one report, not from 2.5 and none.
        int modified;  // reports so far
        const char* shown;
    } kCases[] = {
        {"Real", "1e999", 2.5, 0, "2.5"}, {"Real", "nan", 2.5, 0, "2.5"},    {"Real", "abc", 2.5, 0, "2.5"},
        {"Real", "-inf", 2.5, 0, "2.5"},  {"Real", "3.25", 3.25, 1, "3.25"}, {"Whole", "1e999", 7, 0, "7"},
        {"Whole", "nan", 7, 0, "7"},      {"Whole", "abc", 7, 0, "7"},       {"Whole", "12", 12, 1, "12"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.box) + " \"" + c.typed + "\"");
        QQuickItem* box = h.Find(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(&h.Window(), Qt::LeftButton, Qt::NoModifier, h.At(*box, 0.3, 0.5));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasActiveFocus(); }, kWaitMs));
        // Selects the old text so that the typing replaces it; otherwise "abc" would be added to
        // what the box shows.
        QTest::keyClick(&h.Window(), Qt::Key_A, Qt::ControlModifier);
        for (const char* key = c.typed; *key != '\0'; ++key) {
            QTest::keyClick(&h.Window(), *key);
        }
        // The text must really have arrived before Return. A box that swallowed the letters would
        // keep its value too, and the case would prove nothing.
        EXPECT_EQ(box->property("text").toString().toStdString(), c.typed);
        QTest::keyClick(&h.Window(), Qt::Key_Return);
        const double value = box->property("value").toDouble();
        // "1e999" is beyond the range of a double and may be read as infinity, so the value is
        // checked to be finite in its own right.
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(box->property("modified").toInt(), c.modified);
        // After a refused text the box must show its value again, not what was typed.
        EXPECT_EQ(box->property("text").toString().toStdString(), c.shown);
        EXPECT_FALSE(box->property("editing").toBool());
    }
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
}

// The time picker's two tumblers sit inside the style's control border: one pixel of the control
// border's colour all round, and the tumblers within it.
TEST(TimePickerStyle, TheTumblersSitInsideTheControlBorder) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    // An hour counts 36000000000 and a minute 600000000, so this is 9:30; the tumblers' indexes
    // below must be 9 and 30.
    StyleHarness h(QStringLiteral(R"(
        TimePicker { objectName: "Picker"; x: 20; y: 20; time: 9 * 36000000000 + 30 * 600000000 })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* picker = h.Find(QStringLiteral("Picker"));
    QQuickItem* hours = Child(picker, "PickerHours");
    QQuickItem* minutes = Child(picker, "PickerMinutes");
    ASSERT_TRUE(picker && hours && minutes);
    EXPECT_EQ(Thickness(picker->property("borderThickness")), "1,1,1,1");
    EXPECT_EQ(hours->property("currentIndex").toInt(), 9);
    EXPECT_EQ(minutes->property("currentIndex").toInt(), 30);
    for (QQuickItem* tumbler : {hours, minutes}) {
        // Measured in the picker's coordinates, whatever items lie between the picker and the
        // tumbler, so the limits are simply one pixel in from each of its edges.
        const QRectF inside =
            tumbler->mapRectToItem(picker, QRectF(0, 0, tumbler->width(), tumbler->height()));
        EXPECT_GE(inside.left(), 1.0);
        EXPECT_GE(inside.top(), 1.0);
        EXPECT_LE(inside.right(), picker->width() - 1.0);
        EXPECT_LE(inside.bottom(), picker->height() - 1.0);
    }
    const QColor border = ThemeColour("Color/Control.Border");
    // Were the border's colour close to the sentinel, the probes would pass with no border drawn.
    ASSERT_FALSE(NearColour(border, kStyleSentinel));
    const double w = picker->width(), ph = picker->height();
    // The middle of each side, on its outermost pixel row or column.
    const QPointF sides[] = {{w / 2, 0.5}, {w - 0.5, ph / 2}, {w / 2, ph - 0.5}, {0.5, ph / 2}};
    // All four sides must show the border in one and the same grab.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage grab = h.Grab();
            for (const QPointF& at : sides) {
                if (!NearColour(PixelOf(grab, *picker, at), border)) {
                    return false;
                }
            }
            return true;
        },
        kWaitMs))
        << HexOf(PixelOf(h.Grab(), *picker, sides[0])) << " " << HexOf(PixelOf(h.Grab(), *picker, sides[1]))
        << " for " << HexOf(border);
    const QImage grab = h.Grab();
    EXPECT_TRUE(NearColour(PixelOf(grab, *picker, {w / 2, 1.5}), kStyleSentinel) ||
                !NearColour(PixelOf(grab, *picker, {w / 2, 1.5}), border))
        << "the border is one pixel wide";
}

// The time the picker's owner holds, as "hh:mm".
std::string OwnersTime(QObject* owner) {
    // The whole minutes in the owner's time: 342000000000 / 600000000 is 570, which the lines
    // below split into 570 / 60 = 9 and 570 % 60 = 30, "09:30". Whole days drop out through the
    // remainder by 24. A double holds the counts of a day exactly, so the division loses no
    // minute.
    const qint64 minutes = qint64(owner->property("chosen").toDouble() / 600000000.0);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// The tumbler's item showing text, once it has come to rest in the share of the tumbler's height
// it should show in (0 top, 1 bottom), within a sixth of it.
QQuickItem* ItemAtRest(QQuickItem* tumbler, const QString& text, double yShare) {
    QQuickItem* found = nullptr;
    const bool rests = QTest::qWaitFor(
        [&] {
            // The delegates are items of the tumbler's view, not its QObject children.
            std::vector<QQuickItem*> items;
            // Collected anew on each poll, since the view may make or drop delegates while it
            // turns.
            veltrix::testing::scene_texts::CollectItems(tumbler, items);
            for (QQuickItem* item : items) {
                // An item without a text property gives an empty string and so doesn't match.
                if (item->isVisible() && item->property("text").toString() == text) {
                    const QPointF centre =
                        item->mapToItem(tumbler, QPointF(item->width() / 2, item->height() / 2));
                    // With three rows in view their centres lie at 1/6, 1/2 and 5/6 of the height.
                    // A leeway below 1/6 accepts the upper third for 1/6 and the lower third for
                    // 5/6, so a neighbouring row at its own place can't be taken for the one
                    // wanted.
                    if (std::abs(centre.y() / tumbler->height() - yShare) < 1.0 / 6) {
                        found = item;
                        return true;
                    }
                }
            }
            return false;
        },
        kWaitMs);
    return rests ? found : nullptr;
}

// Besides a drag, a wheel notch, a click on the hour or minute shown above or below and the arrow
// keys step a tumbler; each step reaches the owner as the new time, and the tumblers follow the
// time the owner then holds, also a time it sets itself afterwards.
TEST(TimePickerInput, WheelClickAndArrowKeysStepATumblerAndTheOwnersTimeStaysShown) {
    StyleHarness h(QStringLiteral(R"(
        Item {
            objectName: "Owner"
            property real chosen: 9 * 36000000000 + 30 * 600000000
            TimePicker {
                objectName: "Picker"; x: 20; y: 20
                time: parent.chosen
                onTimeModified: t => parent.chosen = t
            }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    QObject* owner = h.FindObject(QStringLiteral("Owner"));
    QQuickItem* picker = h.Find(QStringLiteral("Picker"));
    QQuickItem* hours = Child(picker, "PickerHours");
    QQuickItem* minutes = Child(picker, "PickerMinutes");
    ASSERT_TRUE(owner && picker && hours && minutes);
    // The indexes are polled because a tumbler may take time to turn, while the owner's time is
    // checked straight after each input.
    auto shows = [&](int hour, int minute) {
        return QTest::qWaitFor(
            [&] {
                return hours->property("currentIndex").toInt() == hour &&
                       minutes->property("currentIndex").toInt() == minute;
            },
            kWaitMs);
    };

    // 120 is one full wheel notch. Turned up it adds one, turned down it takes one away, so the
    // two notches on the hours below lead from 9 to 7.
    SendWheel(h.Window(), h.At(*minutes), 120);
    EXPECT_EQ(OwnersTime(owner), "09:31");
    SendWheel(h.Window(), h.At(*hours), -120);
    SendWheel(h.Window(), h.At(*hours), -120);
    EXPECT_EQ(OwnersTime(owner), "07:31");
    // A touchpad's small steps: half a notch does nothing yet, the second half steps.
    SendWheel(h.Window(), h.At(*minutes), 60);
    EXPECT_EQ(OwnersTime(owner), "07:31");
    SendWheel(h.Window(), h.At(*minutes), 60);
    EXPECT_EQ(OwnersTime(owner), "07:32");
    // The tumblers must have reached 7:32 before the rows above and below the minute are looked
    // up.
    EXPECT_TRUE(shows(7, 32));

    // The minute above the current one is the one before it, the one below the one after it.
    QQuickItem* above = ItemAtRest(minutes, QStringLiteral("31"), 1.0 / 6);
    ASSERT_TRUE(above);
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(*above));
    EXPECT_EQ(OwnersTime(owner), "07:31");
    QQuickItem* below = ItemAtRest(minutes, QStringLiteral("32"), 5.0 / 6);
    ASSERT_TRUE(below);
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(*below));
    EXPECT_EQ(OwnersTime(owner), "07:32");

    minutes->forceActiveFocus();
    // The Up key adds a minute although the row above shows the smaller number: the keys follow
    // the value, not the place on the screen.
    QTest::keyClick(&h.Window(), Qt::Key_Up);
    EXPECT_EQ(OwnersTime(owner), "07:33");
    QTest::keyClick(&h.Window(), Qt::Key_Down);
    QTest::keyClick(&h.Window(), Qt::Key_Down);
    EXPECT_EQ(OwnersTime(owner), "07:31");
    EXPECT_TRUE(shows(7, 31));

    // The minutes wrap round on their own, as a drag turns them.
    owner->setProperty("chosen", 14 * 36000000000.0);
    EXPECT_TRUE(shows(14, 0)) << "the tumblers no longer follow the owner's time";
    // One step back from minute 0 gives 59, and the hour stays 14 instead of falling to 13.
    SendWheel(h.Window(), h.At(*minutes), -120);
    EXPECT_EQ(OwnersTime(owner), "14:59");
    EXPECT_TRUE(shows(14, 59));
    // Asked at the end, so that problems raised during the input count as well as those from
    // loading.
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
}

}  // namespace number_box_style_test
