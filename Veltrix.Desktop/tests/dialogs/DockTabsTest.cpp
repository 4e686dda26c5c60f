/*
 * Shows a dock whose five tabs are wider than its 250 pixel window and checks how the tab row
 * scrolls, lists and colours them. The fixture builds the QML scene from text and waits until its
 * window is exposed; the tests then find items by object name, change the tab bar's currentIndex,
 * click, or resize the window. The names end in the scene's dockId values, so DockTab_tab4 is the
 * last tab, Profiles. QML settles its layout through the event loop, so a check after a change
 * polls with qWaitFor instead of reading once.
 */
#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <string>

#include "DialogTestSupport.h"

namespace {

// A tool dock of five tabs, narrower than its tab row, as the right column of the default layout.
constexpr const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Veltrix.Dock
import Veltrix.Themes

Window {
    width: 250
    height: 200
    visible: true
    property alias host: host
    readonly property color selectedText: Theme.ref("Brush/TabItem.Header.Foreground.Selected")
    readonly property color plainText: Theme.ref("Brush/TabItem.Header.Foreground")
    DockHost {
        id: host
        anchors.fill: parent
        dock: ({
            kind: "tool",
            activeIndex: 0,
            items: ["Recording", "Diversity", "IQ Playback", "AGC", "Profiles"].map((title, i) => ({
                kind: "pane", dockId: "tab" + i, title: title, canFloat: false, canClose: false,
                viewModel: null, placeholderText: title
            }))
        })
    }
}
)";

// The scene shown in a window of its own.
class DockTabs : public ::testing::Test {
protected:
    // A failed ASSERT in here also keeps the test body from running, so the tests can use the
    // window without checking it for null.
    void SetUp() override {
        engine_.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine_);
        // The scene is compiled from the string; the address is only its base for relative names
        // and the file name in error messages.
        component.setData(kScene, QUrl(QStringLiteral("qrc:/dock-tabs-test/Scene.qml")));
        made_.reset(component.create());
        // A failed import or a syntax error gives a null object, and the component's error string
        // tells which.
        ASSERT_NE(made_, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(made_.get());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The order matters: members are destroyed in reverse, so the scene goes before the engine
    // that runs it.
    QQmlEngine engine_;
    std::unique_ptr<QObject> made_;
    // The same object as made_, seen as a window; made_ owns it.
    QQuickWindow* window = nullptr;
};

}  // namespace

TEST_F(DockTabs, ARowWiderThanItsDockShowsTheCurrentTabWhole) {
    auto* first = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab0"));
    auto* last = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab4"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    auto* bar = first->parentItem();
    // Climbs from the tab to the bar that holds it. The class is compared by name, which also
    // matches types derived from it and needs no private Qt header.
    while (bar && !bar->inherits("QQuickTabBar")) {
        bar = bar->parentItem();
    }
    ASSERT_NE(bar, nullptr);
    // If the row fitted, every tab would be whole from the start and the checks below would prove
    // nothing.
    ASSERT_GT(bar->property("contentWidth").toDouble(), bar->width()) << "the row must overflow";

    // The whole of a tab lies inside the bar.
    const auto shownWhole = [bar](QQuickItem* tab) {
        // The tab's left edge in the bar's own coordinates, negative once it has scrolled off to
        // the left. Half a pixel is allowed for rounding: in a bar 200 wide, a tab at 150 that is
        // 60 wide ends at 210, past 200.5, and so is not whole.
        const QPointF left = tab->mapToItem(bar, QPointF(0, 0));
        return left.x() >= -0.5 && left.x() + tab->width() <= bar->width() + 0.5;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(first); }, dialogs_test::kWaitMs))
        << "first tab at " << first->mapToItem(bar, QPointF(0, 0)).x();
    // Goes to the far end and then back, so the row has to scroll in both directions.
    bar->setProperty("currentIndex", 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(last); }, dialogs_test::kWaitMs));
    bar->setProperty("currentIndex", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(first); }, dialogs_test::kWaitMs));
}

TEST_F(DockTabs, EveryTabOfAnOverflowingRowIsOneClickAwayInTheTabList) {
    auto* list = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTabList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, dialogs_test::kWaitMs))
        << "the list button shows while tabs lie past the edge";
    // The button stands in the tab row and the row stays a row: the pane below keeps the rest of
    // the dock (a button that filled the row's height once made the row take half the dock and
    // left the pane a strip under it).
    auto* pane = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockPane_tab0"));
    ASSERT_NE(pane, nullptr);
    EXPECT_LE(list->height(), 48.0);
    // The pane must take all the height the button leaves, but for 2 pixels: with a button 30 high
    // in the 200 high window, at least 168.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->height() >= window->height() - list->height() - 2; },
                                dialogs_test::kWaitMs))
        << "pane " << pane->height() << " of " << window->height() << ", list button " << list->height();
    dialogs_test::Click(window, "DockTabList");

    QQuickItem* item = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, since the entry may not exist until the list has
            // opened. The height is checked too, because Click aims at the middle of the item and
            // needs it laid out.
            item = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTabListItem_tab4"));
            return item && item->isVisible() && item->height() > 0;
        },
        dialogs_test::kWaitMs));
    dialogs_test::Click(window, "DockTabListItem_tab4");

    auto* last = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab4"));
    ASSERT_NE(last, nullptr);
    auto* bar = last->parentItem();
    while (bar && !bar->inherits("QQuickTabBar")) {
        bar = bar->parentItem();
    }
    ASSERT_NE(bar, nullptr);
    // Choosing from the list has to change the bar's current tab, not merely scroll the row.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bar->property("currentIndex").toInt() == 4; }, dialogs_test::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QPointF left = last->mapToItem(bar, QPointF(0, 0));
            return left.x() >= -0.5 && left.x() + last->width() <= bar->width() + 0.5;
        },
        dialogs_test::kWaitMs))
        << "the chosen tab is brought into view";

    // A dock wide enough for its row needs no list.
    window->setWidth(1200);
    // The same button item is asked again, so it has to be hidden rather than destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, dialogs_test::kWaitMs));
}

TEST_F(DockTabs, TheCurrentTabsTitleTakesTheSelectedHeaderColourAndTheOthersThePlainOne) {
    const QColor selected = window->property("selectedText").value<QColor>();
    const QColor plain = window->property("plainText").value<QColor>();
    ASSERT_TRUE(selected.isValid() && plain.isValid());
    // With equal colours the comparisons below could not tell a selected title from a plain one.
    ASSERT_NE(selected, plain);
    const auto colourOf = [&](const char* dock) {
        auto* title = dialogs_test::FindItem(window->contentItem(),
                                             QStringLiteral("DockTabTitle_") + QLatin1String(dock));
        // A missing title gives an invalid colour, which equals neither of the two and so fails
        // the comparison.
        return title ? title->property("color").value<QColor>() : QColor();
    };
    EXPECT_EQ(colourOf("tab0"), selected);
    EXPECT_EQ(colourOf("tab1"), plain);
    auto* first = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab0"));
    ASSERT_NE(first, nullptr);
    auto* bar = first->parentItem();
    while (bar && !bar->inherits("QQuickTabBar")) {
        bar = bar->parentItem();
    }
    ASSERT_NE(bar, nullptr);
    bar->setProperty("currentIndex", 1);
    // Both titles are tested in one condition, so the old tab must have lost the selected colour
    // by the time the new one has it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourOf("tab1") == selected && colourOf("tab0") == plain; },
                                dialogs_test::kWaitMs));
}

// The list button shows exactly when the tabs together are wider than the row, whichever tab is
// current: a button that came and went as the row scrolled left its place to the tab beside it,
// and a click meant for the list then hit that tab's own buttons.
TEST_F(DockTabs, TheTabListButtonShowsExactlyWhenTheTabsDoNotFitWhicheverTabIsCurrent) {
    auto* list = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTabList"));
    auto* first = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab0"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(first, nullptr);
    auto* bar = first->parentItem();
    while (bar && !bar->inherits("QQuickTabBar")) {
        bar = bar->parentItem();
    }
    ASSERT_NE(bar, nullptr);
    double tabsWidth = 0;
    for (int i = 0; i < 5; ++i) {
        auto* tab = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab%1").arg(i));
        ASSERT_NE(tab, nullptr);
        // The implicit width is what a tab asks for, whatever room the row gives it, so the sum
        // holds for each window width tried below.
        tabsWidth += tab->implicitWidth();
    }
    // Rounded up to a whole pixel: tabs of 400.3 give 401, and the widths tried are 341, 381, 395,
    // 407 and 441. The first three are below 401 and must show the button, the last two must not.
    const int fits = static_cast<int>(std::ceil(tabsWidth));
    for (const int width : {fits - 60, fits - 20, fits - 6, fits + 6, fits + 40}) {
        SCOPED_TRACE("row " + std::to_string(width) + " for tabs of " + std::to_string(tabsWidth));
        window->setWidth(width);
        // The content item follows the window's new size through events; before that, the button
        // could still show the state of the previous width.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->contentItem()->width() == width; }, dialogs_test::kWaitMs));
        const bool overflows = width < fits;
        // The order jumps between the ends and the middle, so the row is scrolled differently each
        // time while the expected answer stays the same.
        for (const int current : {4, 0, 2, 4, 1}) {
            bar->setProperty("currentIndex", current);
            // Lets the change of tab take effect first. The button is often right already from the
            // previous tab, and qWaitFor would then return at once, before a wrong change could
            // show.
            QCoreApplication::processEvents();
            EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible() == overflows; }, 2000))
                << "tab " << current << ": the list button is " << (list->isVisible() ? "shown" : "hidden");
        }
    }
}
