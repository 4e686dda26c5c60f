// The program's own band and keypad buttons and the settings pop-ups in the theme's styles:
// real controls in an offscreen window, clicked and hovered with QTest, checked by pixel probes.
#include <gtest/gtest.h>

#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "Veltrix/Themes/ThemeResources.h"
#include "testing/QmlTextWindow.h"

namespace themed_controls_test {

class ThemedWindow : public veltrix::testing::QmlTextWindow {
public:
    explicit ThemedWindow(const QByteArray& qml) : QmlTextWindow(qml, "themed_controls_test.qml") {}
};

// Runs the event loop until the condition holds, within a generous time-out.
template <typename Condition>
bool Eventually(Condition condition) {
    return QTest::qWaitFor(condition, 20000);
}

bool Near(QColor a, QColor b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor Over(QColor top, double alpha, QColor under) {
    auto mix = [&](int t, int u) { return int(std::lround(t * alpha + u * (1 - alpha))); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()),
                  mix(top.blue(), under.blue()));
}

const QByteArray kButtonsQml = R"(
import QtQuick
import Veltrix.Controls
Window {
    id: win
    width: 240; height: 160
    color: "#FF00FF00"
    property var calls: []
    // The band selector's model as the control sees it: a command by name.
    property var context: ({ FrameBandCommand: { execute: function(parameter) { calls = calls.concat([parameter]) } } })
    ButtonControl { objectName: "Band"; x: 3; y: 3; width: 100; height: 50; margin: 3; context: win.context }
    PushButtonControl { objectName: "Key"; x: 120; y: 3; width: 100; height: 50 }
}
)";

TEST(ThemedControls, BandButtonAndKeypadKeyFollowTheirTemplates) {
    ThemedWindow w(kButtonsQml);
    ASSERT_TRUE(w.Ready());
    QQuickItem& root = w.Item("Root");
    // The margin counts twice: 3 around the control, 3 more inside it around the border.
    EXPECT_EQ(w.Scene("Root"), QPointF(6, 6));
    EXPECT_EQ(root.property("radius").toDouble(), 8);
    EXPECT_EQ(root.property("border").value<QObject*>()->property("width").toDouble(), 0);
    EXPECT_EQ(root.property("color").value<QColor>(), QColor::fromRgba(0xFF2D2D2D));
    // Rounded corner: the window shows through at the very corner of the border. The pointer
    // stays away, so the inner toggle shows no hover look.
    QTest::mouseMove(&w.Window(), QPoint(230, 150));
    const QImage before = w.Grab();
    EXPECT_TRUE(Near(before.pixelColor(6, 6), QColor(0, 255, 0), 40));
    EXPECT_TRUE(Near(before.pixelColor(7, 30), QColor::fromRgba(0xFF2D2D2D)))
        << before.pixelColor(7, 30).name().toStdString();
    EXPECT_TRUE(Near(before.pixelColor(3, 30), QColor(0, 255, 0)));  // inside the slot, outside the border

    QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, w.Centre("Band"));
    EXPECT_TRUE(w.Item("Band").property("buttonChecked").toBool());
    QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, w.Centre("Band"));
    EXPECT_FALSE(w.Item("Band").property("buttonChecked").toBool());
    const QVariantList calls = w.Root().property("calls").toList();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toString(), QStringLiteral("Band X"));
    EXPECT_EQ(calls[1].toString(), QStringLiteral("Band X"));

    // Hovering the band button leaves the control's background: the state key gives nothing.
    QTest::mouseMove(&w.Window(), w.Centre("Band"));
    EXPECT_TRUE(Eventually([&] { return w.Item("Toggle").property("hovered").toBool(); }));
    EXPECT_EQ(w.Item("Band").property("background").value<QColor>(), QColor::fromRgba(0xFF2D2D2D));

    // An unset hover brush clears the key's border background while the pointer is over it.
    QQuickItem* keyRoot = nullptr;
    for (auto* item : w.Item("Key").findChildren<QQuickItem*>(QStringLiteral("Root"))) {
        keyRoot = item;
    }
    ASSERT_NE(keyRoot, nullptr);
    EXPECT_EQ(keyRoot->property("color").value<QColor>().alpha(), 255);
    QTest::mouseMove(&w.Window(), w.Centre("Key"));
    EXPECT_TRUE(Eventually([&] { return keyRoot->property("color").value<QColor>().alpha() == 0; }));
}

const QByteArray kDefaultsQml = R"(
import QtQuick
import Veltrix.Controls
Window {
    width: 300; height: 120
    color: "#FF00FF00"
    ButtonControl { objectName: "NoContext"; x: 0; y: 0; width: 90; height: 50 }
    ButtonControl { objectName: "NoCommand"; x: 100; y: 0; width: 90; height: 50; context: ({}) }
    PushButtonControl { objectName: "Enter"; x: 200; y: 0; width: 90; height: 50; buttonText: "Enter"; background: "#FF3366CC" }
    LabelControl { objectName: "Note"; x: 0; y: 60; width: 120; height: 40 }
}
)";

TEST(ThemedControls, OwnControlsWithoutCommandTextOrThemeBackgroundKeepWorking) {
    ThemedWindow w(kDefaultsQml);
    ASSERT_TRUE(w.Ready());
    QTest::mouseMove(&w.Window(), QPoint(295, 115));

    // A band button whose context has no band command still toggles, on and off, and its click
    // throws nothing.
    for (const char* name : {"NoContext", "NoCommand"}) {
        QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, w.Centre(name));
        EXPECT_TRUE(w.Item(name).property("buttonChecked").toBool()) << name;
        QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, w.Centre(name));
        EXPECT_FALSE(w.Item(name).property("buttonChecked").toBool()) << name;
    }
    EXPECT_TRUE(w.Warnings().isEmpty()) << w.Warnings().toStdString();
    // Its two lines: the band over the mode, the second smaller.
    QQuickItem* main = w.Item("NoContext").findChild<QQuickItem*>(QStringLiteral("MainText"));
    QQuickItem* alt = w.Item("NoContext").findChild<QQuickItem*>(QStringLiteral("AltText"));
    ASSERT_TRUE(main && alt);
    EXPECT_EQ(main->property("text").toString(), QStringLiteral("Band X"));
    EXPECT_EQ(alt->property("text").toString(), QStringLiteral("AM"));
    EXPECT_LT(main->mapToScene({}).y(), alt->mapToScene({}).y());
    EXPECT_EQ(alt->property("font").value<QFont>().pixelSize(), 9);

    // A local background reaches both the rounded border and the button inside it.
    QTest::mouseMove(&w.Window(), QPoint(295, 115));
    QQuickItem* enterRoot = w.Item("Enter").findChild<QQuickItem*>(QStringLiteral("Root"));
    QQuickItem* enterButton = w.Item("Enter").findChild<QQuickItem*>(QStringLiteral("ButtonBackground"));
    ASSERT_TRUE(enterRoot && enterButton);
    EXPECT_EQ(enterRoot->property("color").value<QColor>(), QColor::fromRgba(0xFF3366CC));
    EXPECT_EQ(enterButton->property("color").value<QColor>(), QColor::fromRgba(0xFF3366CC));

    // A label with no text of its own says "Warning" at size 12 on the label background.
    QQuickItem* label = w.Item("Note").findChild<QQuickItem*>(QStringLiteral("Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Warning"));
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 12);
    ASSERT_TRUE(Eventually([&] { return Near(w.Grab().pixelColor(2, 62), QColor::fromRgba(0xFF2D2D2D)); }))
        << w.Grab().pixelColor(2, 62).name().toStdString();
}

const QByteArray kPopupQml = R"(
import QtQuick
import QtQuick.Controls
import Veltrix
Window {
    width: 400; height: 300
    color: "#FF0000FF"
    Button {
        id: toggle
        objectName: "Toggle"
        x: 150; y: 20; width: 60; height: 30
        checkable: true
        SettingsPopup {
            objectName: "Popup"
            borderName: "PopupBorder"
            toggle: toggle
            Item { width: 120; height: 60 }
        }
    }
}
)";

TEST(ThemedControls, SettingsPopupTakesThePopupStyleAndPlacement) {
    ThemedWindow w(kPopupQml);
    ASSERT_TRUE(w.Ready());
    w.Item("Toggle").setProperty("checked", true);
    QObject* popup = w.Root().findChild<QObject*>(QStringLiteral("Popup"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(Eventually([&] { return popup->property("opened").toBool(); }));

    QQuickItem& border = w.Item("PopupBorder");
    EXPECT_DOUBLE_EQ(border.opacity(), 0.85);
    // Directly below the toggle, centred under it.
    const QPointF topLeft = w.Scene("PopupBorder");
    EXPECT_NEAR(topLeft.x() + border.width() / 2, 150 + 30, 1);
    EXPECT_NEAR(topLeft.y(), 20 + 30, 1);

    ASSERT_TRUE(Eventually([&] {
        const QImage image = w.Grab();
        return !Near(image.pixelColor(int(topLeft.x() + 20), int(topLeft.y() + 20)), QColor(0, 0, 255));
    }));
    const QImage image = w.Grab();
    const QColor sentinel(0, 0, 255);
    const QColor outline = Over(QColor(255, 255, 255), 0.85 * 0x1E / 255.0, sentinel);
    const QColor panel = Over(QColor::fromRgba(0xFF2B2B2B), 0.85, sentinel);
    const int left = int(std::lround(topLeft.x()));
    const int top = int(std::lround(topLeft.y()));
    const int midX = left + int(border.width() / 2);
    const int midY = top + int(border.height() / 2);
    // 1 unit at the sides, 2 at top and bottom, of #1EFFFFFF; the panel inside.
    EXPECT_TRUE(Near(image.pixelColor(left, midY), outline))
        << image.pixelColor(left, midY).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(left + 1, midY), panel))
        << image.pixelColor(left + 1, midY).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(midX, top), outline));
    EXPECT_TRUE(Near(image.pixelColor(midX, top + 1), outline));
    EXPECT_TRUE(Near(image.pixelColor(midX, top + 2), panel));
    const int bottom = top + int(border.height()) - 1;
    EXPECT_TRUE(Near(image.pixelColor(midX, bottom), outline));
    EXPECT_TRUE(Near(image.pixelColor(midX, bottom - 2), panel));
    // Radius 8: the window shows through a pixel in from the corner, and the panel a little
    // further along the diagonal (a radius of 4 or 16 fails one of the two).
    EXPECT_EQ(w.Item("PopupOutline").property("radius").toDouble(), 8);
    EXPECT_TRUE(Near(image.pixelColor(left, top), sentinel));
    EXPECT_TRUE(Near(image.pixelColor(left + 1, top + 1), sentinel))
        << image.pixelColor(left + 1, top + 1).name().toStdString();
    EXPECT_FALSE(Near(image.pixelColor(left + 3, top + 3), sentinel, 40))
        << image.pixelColor(left + 3, top + 3).name().toStdString();

    // A press outside closes it and releases the toggle.
    QTest::mouseClick(&w.Window(), Qt::LeftButton, {}, QPoint(380, 280));
    EXPECT_TRUE(Eventually([&] { return !popup->property("opened").toBool(); }));
    EXPECT_FALSE(w.Item("Toggle").property("checked").toBool());
}

}  // namespace themed_controls_test
