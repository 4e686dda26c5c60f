// The dialogs' accent, icon and list-action buttons beside the control button, and the dialog
// window: their sizes and places by the items as laid out, one key-coded probe of each button's
// look, and the window's flags and sizes as its content changes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>

#include "Veltrix/Themes/ThemeRegistry.h"
#include "testing/StyleHarness.h"

namespace dialog_buttons_style_test {

using veltrix::testing::HexOf;
using veltrix::testing::KeyCodedPalette;
using veltrix::testing::StyleHarness;

constexpr int kWaitMs = 20000;

QRectF SceneBox(const QQuickItem& item) {
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// The key of the pixel at an item's point (item pixels), in the key-coded palette.
QString KeyAt(StyleHarness& h, const KeyCodedPalette& palette, const QQuickItem& item, QPointF point) {
    const QPointF at = item.mapToScene(point);
    return palette.KeyOf(h.Grab().pixelColor(int(std::floor(at.x())), int(std::floor(at.y()))));
}

TEST(DialogButtonStyle, EachClassTakesItsWidthPaddingMarginAndPlace) {
    StyleHarness h(QStringLiteral(R"(
        RowLayout {
            objectName: "Bar"
            x: 10; y: 10; height: 60
            spacing: 0
            DialogControlButton { objectName: "Control"; text: "OK" }
            DialogAccentControlButton { objectName: "Accent"; text: "OK" }
            DialogIconControlButton { objectName: "Icon"; iconKey: "fa-light fa-gears" }
            DialogControlButton { objectName: "Toggle"; text: "OK"; checkable: true }
            DialogAccentControlButton { objectName: "LongAccent"; text: "A label far longer than the minimum" }
        }
        ColumnLayout {
            objectName: "List"
            x: 10; y: 100; width: 400
            spacing: 0
            DialogListActionButton { objectName: "ListAction"; text: "Add" }
        })"),
                   QSize(900, 200));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    QQuickItem* bar = h.Find(QStringLiteral("Bar"));
    QQuickItem* list = h.Find(QStringLiteral("List"));
    ASSERT_TRUE(bar && list);
    const struct {
        const char* name;
        double width;    // exact width; 0: wider than the minimum, by its label
        double minimum;  // the layout's minimum width
        double padding;  // left and right
        double leftMargin;
        double topMargin;
        bool stretched;     // as high as its row
        bool rightAligned;  // right edge at its column's right edge
    } kCases[] = {
        {"Control", 100, 100, 10, 3, 0, true, false},   {"Accent", 100, 100, 10, 3, 0, false, false},
        {"Icon", 14 + 8 + 8, 0, 8, 3, 0, true, false},  {"Toggle", 100, 100, 10, 3, 0, true, false},
        {"LongAccent", 0, 100, 10, 3, 0, false, false}, {"ListAction", 80, 80, 10, 5, 5, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        QQuickItem* button = h.Find(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        if (c.width > 0) {
            EXPECT_DOUBLE_EQ(button->width(), c.width);
        } else {
            EXPECT_GT(button->width(), 150);
        }
        EXPECT_DOUBLE_EQ(button->property("leftPadding").toDouble(), c.padding);
        EXPECT_DOUBLE_EQ(button->property("rightPadding").toDouble(), c.padding);
        EXPECT_DOUBLE_EQ(button->property("minimumWidth").toDouble(), c.minimum);
        QQuickItem* row = c.rightAligned ? list : bar;
        const QRectF box = SceneBox(*button);
        const QRectF rowBox = SceneBox(*row);
        if (c.stretched) {
            EXPECT_DOUBLE_EQ(box.height(), rowBox.height());
        } else if (!c.rightAligned) {
            EXPECT_LT(box.height(), rowBox.height());
            // Centred in the row.
            EXPECT_NEAR(box.center().y(), rowBox.center().y(), 0.5);
        }
        if (c.rightAligned) {
            EXPECT_DOUBLE_EQ(box.right(), rowBox.right());
            EXPECT_DOUBLE_EQ(box.top(), rowBox.top() + c.topMargin);
        }
    }
    // Side by side in the bar: each button's own margins on either side.
    const QRectF control = SceneBox(*h.Find(QStringLiteral("Control")));
    const QRectF accent = SceneBox(*h.Find(QStringLiteral("Accent")));
    EXPECT_DOUBLE_EQ(control.left(), SceneBox(*bar).left() + 3);
    EXPECT_DOUBLE_EQ(accent.left() - control.right(), 3 + 3);
    // The icon button's icon at the icon size, in the middle.
    QQuickItem* icon = h.Find(QStringLiteral("DialogIconControlButtonIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_DOUBLE_EQ(icon->width(), 14);
    EXPECT_DOUBLE_EQ(icon->height(), 14);
    EXPECT_NEAR(SceneBox(*icon).center().x(), SceneBox(*h.Find(QStringLiteral("Icon"))).center().x(), 0.5);
    EXPECT_NEAR(SceneBox(*icon).center().y(), SceneBox(*h.Find(QStringLiteral("Icon"))).center().y(), 0.5);
}

// One probe of each button's look, by the key-coded palette: the accent's fill while focused and
// the ordinary one without the focus, the icon in the icon colour over the button's fill, the list
// action's fill under the pointer.
TEST(DialogButtonStyle, TheAccentShowsOnlyWhileFocusedAndTheOthersShowTheButtonKeys) {
    KeyCodedPalette palette(ThemeRegistry::Application());
    StyleHarness h(QStringLiteral(R"(
        Row {
            x: 10; y: 10
            spacing: 10
            DialogAccentControlButton { objectName: "Accent"; text: "OK" }
            DialogControlButton { objectName: "Other"; text: "Cancel" }
            DialogIconControlButton { objectName: "Icon"; iconKey: "fa-solid fa-stop" }
            DialogListActionButton { objectName: "ListAction"; text: "Add"; hoverEnabled: true }
        })"),
                   QSize(500, 100));
    ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
    EXPECT_TRUE(h.Problems().isEmpty()) << h.Problems().toStdString();
    h.PointerAway();
    QQuickItem* accent = h.Find(QStringLiteral("Accent"));
    QQuickItem* other = h.Find(QStringLiteral("Other"));
    QQuickItem* icon = h.Find(QStringLiteral("Icon"));
    QQuickItem* listAction = h.Find(QStringLiteral("ListAction"));
    ASSERT_TRUE(accent && other && icon && listAction);
    // Inside the border, clear of the label.
    auto fillOf = [&](const QQuickItem& button) {
        return KeyAt(h, palette, button, {4, button.height() / 2});
    };

    accent->forceActiveFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fillOf(*accent) == QLatin1String("SystemAccentColor"); }, kWaitMs))
        << fillOf(*accent).toStdString();
    other->forceActiveFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fillOf(*accent) == QLatin1String("Color/Button.Background"); }, kWaitMs))
        << "without the focus: " << fillOf(*accent).toStdString();
    // The focus gives the other classes nothing of the accent.
    EXPECT_EQ(fillOf(*other).toStdString(), "Color/Button.Background");

    EXPECT_EQ(fillOf(*icon).toStdString(), "Color/Button.Background");
    QQuickItem* glyph = h.Find(QStringLiteral("DialogIconControlButtonIcon"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(KeyAt(h, palette, *glyph, {glyph->width() / 2, glyph->height() / 2}).toStdString(),
              "Color/Icon");

    h.Hover(*listAction);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fillOf(*listAction) == QLatin1String("Color/Button.Background.PointerOver"); }, kWaitMs))
        << fillOf(*listAction).toStdString();
}

// A dialog window cannot be resized, stands over its owner as a dialog (no task-bar entry of its
// own) and takes its height from its content as that changes; its width stays.
TEST(DialogWindowStyle, FixedSizeDialogOfItsOwnerAsHighAsItsContent) {
    const struct {
        const char* name;
        const char* qml;
        const char* grow;  // a property of "Grows" that makes the content taller, and its value
        QVariant value;
        double width;
    } kCases[] = {
        {"dialog window", R"(
            DialogWindow {
                visible: true
                width: 320
                contentHeight: column.implicitHeight
                Column {
                    id: column
                    Rectangle { objectName: "Grows"; width: 100; height: 50 }
                }
            })",
         "height", 180, 320},
        {"message box", R"(
            Item { id: grows; objectName: "Grows"; property string text: "One line" }
            MessageBox {
                visible: true
                viewModel: ({ Title: "Title", Text: grows.text, HasLink: false, IconKey: "", IconColour: "",
                              Result: 0, ButtonClicked: function(result) {}, Buttons: [{ caption: "OK", result: 1 }] })
            })",
         "text", QStringLiteral("One line\nTwo lines\nThree lines\nFour lines"), -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StyleHarness h(QString::fromLatin1(c.qml), QSize(100, 100), {QStringLiteral("Veltrix.Shared")});
        ASSERT_TRUE(h.Ready()) << h.Problems().toStdString();
        QQuickWindow* dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWindow* window : QGuiApplication::topLevelWindows()) {
                    if (window != &h.Window() && window->isVisible() &&
                        window->property("styleClass").toString() == QLatin1String("Dialog")) {
                        dialog = qobject_cast<QQuickWindow*>(window);
                    }
                }
                return dialog != nullptr;
            },
            kWaitMs));
        EXPECT_TRUE(dialog->flags() & Qt::Dialog);
        EXPECT_EQ(dialog->transientParent(), &h.Window());
        auto fixed = [&] {
            return dialog->minimumWidth() == dialog->maximumWidth() &&
                   dialog->width() == dialog->minimumWidth() &&
                   dialog->minimumHeight() == dialog->maximumHeight() &&
                   dialog->height() == dialog->minimumHeight();
        };
        EXPECT_TRUE(fixed()) << dialog->minimumSize().width() << "x" << dialog->minimumSize().height()
                             << " to " << dialog->maximumSize().width() << "x"
                             << dialog->maximumSize().height();
        if (c.width > 0) {
            EXPECT_EQ(dialog->width(), c.width);
        }
        const double contentHeight = dialog->property("contentHeight").toDouble();
        ASSERT_GT(contentHeight, 0);
        EXPECT_EQ(dialog->height(), int(std::ceil(contentHeight)));
        const int width = dialog->width();
        const int before = dialog->height();

        QObject* grows = h.FindObject(QStringLiteral("Grows"));
        ASSERT_NE(grows, nullptr);
        ASSERT_TRUE(grows->setProperty(c.grow, c.value));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->height() > before; }, kWaitMs)) << dialog->height();
        EXPECT_EQ(dialog->height(), int(std::ceil(dialog->property("contentHeight").toDouble())));
        EXPECT_TRUE(QTest::qWaitFor(fixed, kWaitMs))
            << dialog->width() << "x" << dialog->height() << " within " << dialog->minimumSize().width()
            << "x" << dialog->minimumSize().height() << " to " << dialog->maximumSize().width() << "x"
            << dialog->maximumSize().height();
        if (c.width > 0) {
            EXPECT_EQ(dialog->width(), width);
        }
        dialog->close();
    }
}

}  // namespace dialog_buttons_style_test
