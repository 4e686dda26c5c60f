// The text field's template: its watermark over text, pending input-method text and the floating
// watermark; the password character and its reveal; the room in-place actions take and the focus
// they leave in the field; and its fill and border by state, probed under the key-coded palette.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <string>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "Veltrix/Themes/ThemeResources.h"
#include "testing/StyleHarness.h"
#include "testing/ThemeProbes.h"

void qml_register_types_Veltrix_Controls();

namespace text_field_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::NearColour;
using veltrix::testing::StyleHarness;

[[maybe_unused]] volatile auto kKeepControls = &qml_register_types_Veltrix_Controls;

constexpr int kWaitMs = 20000;

QQuickItem* Part(QQuickItem& field, const char* name) {
    return field.findChild<QQuickItem*>(QString::fromLatin1(name));
}

QRectF SceneBox(const QQuickItem& item) {
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// Gives the field the keyboard focus as a click would.
bool Focus(StyleHarness& h, QQuickItem& field) {
    field.forceActiveFocus();
    return QTest::qWaitFor([&] { return field.hasActiveFocus(); }, kWaitMs);
}

void Preedit(QQuickItem& field, const QString& text) {
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(&field, &event);
}

TEST(TextFieldStyle, TheWatermarkShowsOnlyOverNoTextAndNoPendingInputAndFloatsAboveText) {
    // step: what is done to the focused field before looking.
    enum class Step { None, Type, Preedit, PreeditCleared, SetText, Cleared };
    const struct {
        const char* name;
        bool floating;
        Step step;
        bool watermark;
        bool floatingShown;
    } kCases[] = {
        {"empty", false, Step::None, true, false},
        {"one character typed", false, Step::Type, false, false},
        {"composition started in the empty field", false, Step::Preedit, false, false},
        {"composition given up", false, Step::PreeditCleared, true, false},
        {"floating, empty", true, Step::None, true, false},
        {"floating, with text", true, Step::SetText, false, true},
        {"floating, emptied again", true, Step::Cleared, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StyleHarness h(QStringLiteral(R"(
            TextField { objectName: "Field"; x: 10; y: 10; width: 220; placeholderText: "Server name"
                        useFloatingWatermark: %1 })")
                           .arg(c.floating ? QStringLiteral("true") : QStringLiteral("false")));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QQuickItem& field = *h.Find(QStringLiteral("Field"));
        for (const char* part : {"PART_BorderElement", "PART_InnerDockPanel", "PART_FloatingWatermark",
                                 "PART_Watermark", "PART_TextPresenter"}) {
            ASSERT_NE(Part(field, part), nullptr) << part;
        }
        QQuickItem& watermark = *Part(field, "PART_Watermark");
        QQuickItem& floating = *Part(field, "PART_FloatingWatermark");
        QQuickItem& presenter = *Part(field, "PART_TextPresenter");
        const double restTop = SceneBox(presenter).top();
        ASSERT_TRUE(Focus(h, field));
        switch (c.step) {
            case Step::None:
                break;
            case Step::Type:
                QTest::keyClick(&h.Window(), Qt::Key_A);
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return field.property("text").toString() == "a"; }, kWaitMs));
                break;
            case Step::Preedit:
                Preedit(field, QStringLiteral("se"));
                EXPECT_EQ(field.property("preeditText").toString().toStdString(), "se");
                EXPECT_TRUE(field.property("text").toString().isEmpty());
                break;
            case Step::PreeditCleared:
                Preedit(field, QStringLiteral("se"));
                Preedit(field, QString());
                EXPECT_TRUE(field.property("preeditText").toString().isEmpty());
                break;
            case Step::SetText:
                field.setProperty("text", QStringLiteral("Kitchen"));
                break;
            case Step::Cleared:
                field.setProperty("text", QStringLiteral("Kitchen"));
                ASSERT_TRUE(floating.isVisible());
                field.setProperty("text", QString());
                break;
        }
        EXPECT_EQ(watermark.isVisible(), c.watermark);
        EXPECT_EQ(floating.isVisible(), c.floatingShown);
        EXPECT_EQ(watermark.property("text").toString().toStdString(), "Server name");
        EXPECT_DOUBLE_EQ(watermark.opacity(), 0.5);
        if (c.floatingShown) {
            // Above the text, in the accent, at the field's own font size; the text moves down
            // below it.
            EXPECT_EQ(floating.property("text").toString().toStdString(), "Server name");
            EXPECT_EQ(floating.property("color").value<QColor>(),
                      ThemeRegistry().value(QStringLiteral("SystemAccentColor")).value<QColor>());
            EXPECT_EQ(floating.property("font").value<QFont>().pointSizeF(),
                      field.property("font").value<QFont>().pointSizeF());
            EXPECT_GE(SceneBox(presenter).top(), SceneBox(floating).bottom());
            EXPECT_GT(SceneBox(presenter).top(), restTop);
            EXPECT_DOUBLE_EQ(field.property("topPadding").toDouble() - floating.height(),
                             restTop - SceneBox(field).top());
        } else {
            EXPECT_DOUBLE_EQ(SceneBox(presenter).top(), restTop);
        }
    }
}

// A kind of text box asks the theme for its watermark: none while no dictionary gives one, the
// dictionary's text once it does, and a view's own placeholder wins over it.
TEST(TextFieldStyle, EachKindOfTextBoxTakesItsWatermarkFromTheThemeOnceAKeyGivesOne) {
    const struct {
        const char* kind;
        const char* key;
    } kKinds[] = {
        {"dateTimeTextBox", "String/DateTimeTextBox.Watermark"},
        {"ipAddressTextBox", "String/IPAddressTextBox.Watermark"},
        {"timeSpanTextBox", "String/TimeSpanTextBox.Watermark"},
        {"uriTextBox", "String/UriTextBox.Watermark"},
    };
    ResourceDictionary& resources = ThemeRegistry::Application().Resources();
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.kind);
        StyleHarness h(QStringLiteral(R"(
            Column {
                TextField { objectName: "Kind"; pseudoClasses: ["%1"] }
                TextField { objectName: "Plain" }
                TextField { objectName: "Own"; pseudoClasses: ["%1"]; placeholderText: "Own" }
            })")
                           .arg(QString::fromLatin1(k.kind)));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        auto watermark = [&](const char* name) {
            return Part(*h.Find(QString::fromLatin1(name)), "PART_Watermark")->property("text").toString();
        };
        EXPECT_TRUE(watermark("Kind").isEmpty()) << watermark("Kind").toStdString();
        resources.Set(QString::fromLatin1(k.key), QStringLiteral("From the theme"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watermark("Kind") == "From the theme"; }, kWaitMs))
            << watermark("Kind").toStdString();
        EXPECT_TRUE(watermark("Plain").isEmpty());
        EXPECT_EQ(watermark("Own").toStdString(), "Own");
        resources.Set(QString::fromLatin1(k.key), QVariant());
        EXPECT_TRUE(QTest::qWaitFor([&] { return watermark("Kind").isEmpty(); }, kWaitMs));
    }
}

TEST(TextFieldStyle, APasswordShowsItsCharacterAndTheRevealActionShowsTheTextWhileChecked) {
    StyleHarness h(QStringLiteral(R"(
        TextField {
            objectName: "Field"; x: 10; y: 10; width: 220
            styleClasses: ["WithInPlaceAction"]
            echoMode: TextInput.Password
            passwordCharacter: "*"
            revealPassword: reveal.checked
            text: "s3cret"
            TextFieldActions {
                TextFieldAction { id: reveal; objectName: "Reveal"; checkable: true; glyph: "R" }
            }
        })"));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem& field = *h.Find(QStringLiteral("Field"));
    QQuickItem& reveal = *h.Find(QStringLiteral("Reveal"));
    auto shown = [&] { return field.property("displayText").toString().toStdString(); };
    EXPECT_EQ(shown(), "******");
    ASSERT_TRUE(Focus(h, field));
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(reveal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reveal.property("checked").toBool(); }, kWaitMs));
    EXPECT_EQ(shown(), "s3cret");
    EXPECT_TRUE(field.hasActiveFocus());
    // Typing goes on in the revealed field, and hiding it again masks what was typed too.
    QTest::keyClick(&h.Window(), Qt::Key_X);
    EXPECT_EQ(shown(), "s3cretx");
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(reveal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reveal.property("checked").toBool(); }, kWaitMs));
    EXPECT_EQ(shown(), "*******");
    EXPECT_EQ(field.property("echoMode").toInt(), 2);  // TextInput.Password, the view's own
    EXPECT_EQ(field.property("text").toString().toStdString(), "s3cretx");
    // Revealing set from outside the field works the same.
    field.setProperty("revealPassword", true);
    EXPECT_EQ(shown(), "s3cretx");
}

// A colour of the theme as the registry gives it.
QColor Value(const char* key) {
    return ThemeRegistry().value(QString::fromLatin1(key)).value<QColor>();
}

QColor Mix(QColor a, QColor b, double t) {
    auto mix = [&](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

TEST(TextFieldStyle, InPlaceActionsGetRoomByClassAndAClickLeavesTheFocusInTheField) {
    const struct {
        const char* cls;
        int actions;
        double rightPadding;
    } kCases[] = {
        {"", 0, 6},
        {"WithInPlaceAction", 1, 28},
        {"With2InPlaceActions", 2, 50},
        {"With3InPlaceActions", 3, 72},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cls);
        QString actions;
        for (int i = 0; i < c.actions; ++i) {
            actions +=
                QStringLiteral(
                    R"(TextFieldAction { objectName: "Action%1"; glyph: "x"; onClicked: field.clicks += 1 } )")
                    .arg(i);
        }
        StyleHarness h(QStringLiteral(R"(
            TextField {
                id: field
                property int clicks: 0
                objectName: "Field"; x: 10; y: 10; width: 260
                styleClasses: ["%1"]
                text: "A long text that runs on well past the field's right end"
                TextFieldActions { objectName: "Actions"; %2 }
            }
            TextField { objectName: "Other"; x: 10; y: 60; width: 100 })")
                           .arg(QString::fromLatin1(c.cls), actions));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QQuickItem& field = *h.Find(QStringLiteral("Field"));
        const QRectF box = SceneBox(field);
        const QRectF area = SceneBox(*Part(field, "PART_InnerDockPanel"));
        // The padding counts from the border's inner edge (a border of 1).
        EXPECT_DOUBLE_EQ(box.right() - 1 - area.right(), c.rightPadding);
        EXPECT_DOUBLE_EQ(field.property("rightPadding").toDouble(), c.rightPadding + 1);
        EXPECT_DOUBLE_EQ(area.left() - box.left() - 1, 6);
        if (c.actions == 0) {
            continue;
        }
        // 20 square, 22 apart, the last one 5 plus its margin of 1 from the right edge; every
        // one clear of the text area and inside the field.
        for (int i = 0; i < c.actions; ++i) {
            SCOPED_TRACE(i);
            const QRectF action = SceneBox(*h.Find(QStringLiteral("Action%1").arg(i)));
            EXPECT_DOUBLE_EQ(action.width(), 20);
            EXPECT_DOUBLE_EQ(action.height(), 20);
            EXPECT_DOUBLE_EQ(action.left(), box.right() - 5 - 22 * (c.actions - i) + 1);
            EXPECT_GE(action.left(), area.right());
            EXPECT_NEAR(action.center().y(), box.center().y(), 0.5);
        }
        // Under the pointer an action shows the standard button's pointer-over fill, over the
        // field's own.
        QQuickItem& last = *h.Find(QStringLiteral("Action%1").arg(c.actions - 1));
        last.setProperty("hoverEnabled", true);
        h.PointerAway();
        h.Hover(last);
        const QColor over = Value("ButtonBackgroundPointerOver");
        EXPECT_TRUE(h.WaitForColour(last, 0.1, 0.5, over))
            << HexOf(h.Probe(last, 0.1, 0.5)) << " for " << HexOf(over);
        h.PointerAway();
        EXPECT_TRUE(h.WaitForColour(last, 0.1, 0.5, Value("TextControlBackground")))
            << HexOf(h.Probe(last, 0.1, 0.5));
        ASSERT_TRUE(Focus(h, field));
        field.setProperty("cursorPosition", 3);
        QQuickItem& first = *h.Find(QStringLiteral("Action0"));
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(first));
        EXPECT_TRUE(QTest::qWaitFor([&] { return field.property("clicks").toInt() == 1; }, kWaitMs));
        EXPECT_TRUE(field.hasActiveFocus());
        EXPECT_EQ(field.property("cursorPosition").toInt(), 3);
        QTest::keyClick(&h.Window(), Qt::Key_Z);
        EXPECT_TRUE(field.property("text").toString().startsWith(QStringLiteral("A lz")))
            << field.property("text").toString().toStdString();
        // A disabled action lets the click through to the field: it takes the focus from the
        // other field and the action counts nothing.
        first.setProperty("enabled", false);
        QQuickItem& other = *h.Find(QStringLiteral("Other"));
        ASSERT_TRUE(Focus(h, other));
        QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(first));
        EXPECT_TRUE(QTest::qWaitFor([&] { return field.hasActiveFocus(); }, kWaitMs));
        EXPECT_EQ(field.property("clicks").toInt(), 1);
    }
}

TEST(TextFieldStyle, FillAndBorderByPointerFocusAndEnabledStateFollowTheirKeys) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    // fill: the brush key of the fill; top and bottom: the colours of the border's top and
    // bottom rows (the resting border a dark-to-light gradient, the focused one the accent).
    const QColor dark = palette.ColourOf(QStringLiteral("Color/Control.Border.Dark"));
    const QColor light = palette.ColourOf(QStringLiteral("Color/Control.Border.Light"));
    const QColor accent = palette.ColourOf(QStringLiteral("SystemAccentColor"));
    const struct {
        const char* state;
        const char* extra;
        bool hover;
        bool focus;
        const char* fill;
        bool gradient;  // else top and bottom are the colour of the border key
        const char* border;
        int borderWidth;
    } kCases[] = {
        {"rest", "", false, false, "TextControlBackground", true, "", 1},
        {"pointer over", "", true, false, "TextControlBackgroundPointerOver", false,
         "TextControlBorderBrushPointerOver", 1},
        {"focused", "", false, true, "TextControlBackgroundFocused", false, "SystemAccentColor", 2},
        {"focused under the pointer", "", true, true, "TextControlBackgroundFocused", false,
         "SystemAccentColor", 2},
        {"disabled", "enabled: false", true, false, "TextControlBackgroundDisabled", true, "", 1},
    };
    const QColor sentinel = veltrix::testing::kStyleSentinel;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        StyleHarness h(QStringLiteral(R"(
            TextField { objectName: "Field"; x: 10; y: 10; width: 200; hoverEnabled: true; text: "Text"; %1 }
            TextField { objectName: "Other"; x: 10; y: 100; width: 100 })")
                           .arg(QString::fromLatin1(c.extra)));
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
        QQuickItem& field = *h.Find(QStringLiteral("Field"));
        ASSERT_TRUE(Focus(h, c.focus ? field : *h.Find(QStringLiteral("Other"))));
        if (c.hover) {
            // Over the field's right end, clear of its text.
            QTest::mouseMove(&h.Window(), h.At(field, 0.9, 0.5));
        } else {
            h.PointerAway();
        }
        const QColor fill = Value(c.fill);
        ASSERT_TRUE(fill.isValid()) << c.fill;
        ASSERT_TRUE(h.WaitForColour(field, 0.95, 0.5, fill))
            << HexOf(h.Probe(field, 0.95, 0.5)) << " for " << HexOf(fill);
        const QImage grab = h.Grab();
        const QRectF box = SceneBox(field);
        const int x = int(box.center().x());
        for (int row = 0; row < c.borderWidth; ++row) {
            SCOPED_TRACE(row);
            const QColor top = grab.pixelColor(x, int(box.top()) + row);
            const QColor bottom = grab.pixelColor(x, int(box.bottom()) - 1 - row);
            QColor wantTop;
            QColor wantBottom;
            if (c.gradient) {
                // The gradient runs over the whole height; the probed rows sit half a pixel in.
                wantTop = Mix(dark, light, (row + 0.5) / box.height());
                wantBottom = Mix(dark, light, 1 - (row + 0.5) / box.height());
            } else {
                wantTop = wantBottom =
                    QLatin1String(c.border) == QLatin1String("SystemAccentColor") ? accent : Value(c.border);
                // The accent is a colour key of the palette: the probe names it.
                if (wantTop == accent) {
                    EXPECT_EQ(palette.KeyOf(top).toStdString(), "SystemAccentColor");
                }
            }
            // A translucent border shows over the sentinel.
            if (wantTop.alpha() < 255) {
                wantTop = Mix(sentinel, wantTop, wantTop.alphaF());
                wantBottom = wantTop;
            }
            EXPECT_TRUE(NearColour(top, wantTop)) << HexOf(top) << " for " << HexOf(wantTop);
            EXPECT_TRUE(NearColour(bottom, wantBottom)) << HexOf(bottom) << " for " << HexOf(wantBottom);
        }
        // The text colour: the style's disabled key while disabled, the standard one otherwise.
        EXPECT_EQ(field.property("color").value<QColor>(),
                  Value(QLatin1String(c.extra).isEmpty() ? "TextControlForeground"
                                                         : "TextControlForegroundDisabled"));
        // Inside a focused border of 2 the fill starts.
        EXPECT_TRUE(NearColour(grab.pixelColor(x, int(box.top()) + c.borderWidth), fill))
            << HexOf(grab.pixelColor(x, int(box.top()) + c.borderWidth));
        // The rounded corner leaves the sentinel at the very corner pixel.
        EXPECT_TRUE(NearColour(grab.pixelColor(int(box.left()), int(box.top())), sentinel))
            << HexOf(grab.pixelColor(int(box.left()), int(box.top())));
    }
}

}  // namespace text_field_style_test

namespace text_field_style_test {

// Inner contents sit inside the border, outside the padded text area, each in its own width; and
// every look of the field side by side, kept for a person when VELTRIX_SAVE_GRABS names a folder.
TEST(TextFieldStyle, InnerContentsStandOutsideThePaddedTextArea) {
    StyleHarness h(QStringLiteral(R"(
        Column {
            x: 10; y: 10
            spacing: 8
            TextField {
                objectName: "Field"; width: 260; text: "Inside"
                innerLeftContent: Rectangle { objectName: "Left"; width: 16; height: 12; color: "red" }
                innerRightContent: Rectangle { objectName: "Right"; width: 30; height: 12; color: "blue" }
            }
            TextField { width: 260; placeholderText: "Watermark" }
            TextField { width: 260; text: "Floating"; placeholderText: "Watermark"; useFloatingWatermark: true }
            TextField { width: 260; text: "secret"; echoMode: TextInput.Password }
            TextField {
                width: 260; styleClasses: ["With3InPlaceActions"]; text: "Three actions and a long text that runs on"
                TextFieldActions {
                    TextFieldAction { glyph: "a" }
                    TextFieldAction { glyph: "b"; checkable: true; checked: true }
                    TextFieldAction { glyph: "c"; enabled: false }
                }
            }
            TextField { width: 260; text: "Disabled"; enabled: false }
        })"),
                   QSize(300, 320));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem& field = *h.Find(QStringLiteral("Field"));
    const QRectF box = SceneBox(field);
    const QRectF area = SceneBox(*Part(field, "PART_InnerDockPanel"));
    const QRectF left = SceneBox(*h.Find(QStringLiteral("Left")));
    const QRectF right = SceneBox(*h.Find(QStringLiteral("Right")));
    EXPECT_DOUBLE_EQ(left.left(), box.left() + 1);
    EXPECT_DOUBLE_EQ(area.left(), left.right() + 6);
    EXPECT_DOUBLE_EQ(right.right(), box.right() - 1);
    EXPECT_DOUBLE_EQ(area.right(), right.left() - 6);
    EXPECT_NEAR(left.center().y(), box.center().y(), 0.5);
    EXPECT_NEAR(right.center().y(), box.center().y(), 0.5);
    const QString folder = qEnvironmentVariable("VELTRIX_SAVE_GRABS");
    if (!folder.isEmpty()) {
        h.PointerAway();
        ASSERT_TRUE(h.WaitForFrame());
        EXPECT_TRUE(h.Grab().save(folder + QStringLiteral("/text-fields.png")));
    }
}

}  // namespace text_field_style_test

namespace text_field_style_test {

// The login box's password field: its reveal action inside the field is a drawn eye (no font here
// has the eye emoji the box once showed beside the field, which read as a missing-glyph box); a
// click shows the password and typing goes on in the field.
TEST(TextFieldStyle, TheLoginBoxRevealsItsPasswordFromAnActionInsideTheField) {
    StyleHarness h(QStringLiteral(R"(
        LoginBoxView { objectName: "Login"; width: 400; height: 320 })"),
                   QSize(400, 320), {QStringLiteral("Veltrix.Shared")});
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem& field = *h.Find(QStringLiteral("LoginPassword"));
    QQuickItem& reveal = *h.Find(QStringLiteral("LoginRevealPassword"));
    EXPECT_TRUE(SceneBox(field).contains(SceneBox(reveal)));
    EXPECT_GE(SceneBox(reveal).left(), SceneBox(*Part(field, "PART_InnerDockPanel")).right());
    h.PointerAway();
    // Light strokes inside the action's box.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage grab = h.Grab();
            const QRect box = SceneBox(reveal).toRect();
            return veltrix::testing::LitPixels(grab, box) >= 10;
        },
        kWaitMs));
    ASSERT_TRUE(Focus(h, field));
    QTest::keyClick(&h.Window(), Qt::Key_P);
    QTest::keyClick(&h.Window(), Qt::Key_W);
    EXPECT_EQ(field.property("displayText").toString().toStdString(), "**");
    QTest::mouseClick(&h.Window(), Qt::LeftButton, {}, h.At(reveal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.property("displayText").toString() == "pw"; }, kWaitMs))
        << field.property("displayText").toString().toStdString();
    EXPECT_TRUE(field.hasActiveFocus());
    QTest::keyClick(&h.Window(), Qt::Key_Q);
    EXPECT_EQ(field.property("displayText").toString().toStdString(), "pwq");
}

}  // namespace text_field_style_test
