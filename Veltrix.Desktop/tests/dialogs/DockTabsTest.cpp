#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <memory>

#include "DialogTestSupport.h"

namespace {

// A tool dock of five tabs, narrower than its tab row, as the right column of the default layout.
constexpr const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Veltrix.Dock

Window {
    width: 250
    height: 200
    visible: true
    property alias host: host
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

}  // namespace

TEST(DockTabs, ARowWiderThanItsDockShowsTheCurrentTabWhole) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/dock-tabs-test/Scene.qml")));
    std::unique_ptr<QObject> made(component.create());
    ASSERT_NE(made, nullptr) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* first = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab0"));
    auto* last = dialogs_test::FindItem(window->contentItem(), QStringLiteral("DockTab_tab4"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    auto* bar = first->parentItem();
    while (bar && !bar->inherits("QQuickTabBar")) {
        bar = bar->parentItem();
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_GT(bar->property("contentWidth").toDouble(), bar->width()) << "the row must overflow";

    // The whole of a tab lies inside the bar.
    const auto shownWhole = [bar](QQuickItem* tab) {
        const QPointF left = tab->mapToItem(bar, QPointF(0, 0));
        return left.x() >= -0.5 && left.x() + tab->width() <= bar->width() + 0.5;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(first); }, dialogs_test::kWaitMs))
        << "first tab at " << first->mapToItem(bar, QPointF(0, 0)).x();
    bar->setProperty("currentIndex", 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(last); }, dialogs_test::kWaitMs));
    bar->setProperty("currentIndex", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownWhole(first); }, dialogs_test::kWaitMs));
}
