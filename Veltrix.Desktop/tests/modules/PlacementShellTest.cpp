// Every pop-up of the module panes opens inside the main window and a floated pane opens on the
// screen, at the window sizes people have; the tab row's list button stays where the user last
// saw it after a tab was picked from it.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "ShellSteps.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/ShellHarness.h"

namespace placement_shell_test {

using veltrix::testing::ShellHarness;

constexpr int kWaitMs = 60000;

QRectF SceneRect(const QQuickItem& item) {
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

std::string Describe(const QRectF& r) {
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

bool Inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-0.5, -0.5, 0.5, 0.5).contains(inner);
}

std::vector<QWindow*> ShownDockWindows() {
    std::vector<QWindow*> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName().startsWith(QLatin1String("DockWindow_")) && window->isVisible()) {
            shown.push_back(window);
        }
    }
    return shown;
}

// One settings pop-up: the pane it lives in, its toggle and its content's border.
struct PopupCase {
    const char* pane;
    const char* toggle;
    const char* border;
};

}  // namespace placement_shell_test

using namespace placement_shell_test;

TEST(PlacementInTheProgram, EveryPopupStaysInTheWindowAndAFloatedPaneOnTheScreenAtEachSize) {
    ShellHarness shell;
    const auto source = ShellHarness::Home().Path() / "Veltrix_IQ_20240315_120000_100000000HZ.wav";
    // Long enough to play through every size without its end stopping the device.
    shell_steps::MakeRecording(source, 100000000, 250000, 120, {"50000:1000:0"});
    MainRadioViewModel* pane = shell.Application().MainPane();
    ASSERT_NE(pane, nullptr);
    // The module panes' settings are open to a playing device only.
    ASSERT_NO_FATAL_FAILURE(shell_steps::PlayThroughThePanePicker(shell, *pane, source.string()));

    const std::vector<PopupCase> popups{
        {"Recording", "RecordingSettingsButton", "RecordingSettingsPopupBorder"},
        {"IqPlayback", "PlaybackSettingsButton", "PlaybackSettingsPopupBorder"},
        {"Frequencies", "FrequencySettingsButton", "FrequencySettingsPopupBorder"},
        {"AuxSP", "NoiseBlankerSettingsButton", "NoiseBlankerPopupBorder"},
    };
    QQuickWindow& window = shell.MainWindow();
    int checked = 0;
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.showNormal();
        window.resize(size);
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return window.size() == size; }, kWaitMs));
        const QRectF inWindow(0, 0, size.width(), size.height());

        for (const PopupCase& popup : popups) {
            SCOPED_TRACE(popup.toggle);
            shell.ShowPane(popup.pane);
            ASSERT_TRUE(ShellHarness::WaitFor(
                [&] {
                    QQuickItem* toggle = shell.Item(popup.toggle);
                    return toggle && toggle->isVisible() && toggle->isEnabled();
                },
                20000))
                << "playing: " << pane->Started() << ", toggle " << (shell.Item(popup.toggle) != nullptr)
                << " shown " << (shell.Item(popup.toggle) && shell.Item(popup.toggle)->isVisible())
                << ", window " << Describe(QRectF(window.geometry()));
            shell.Click(popup.toggle);
            QQuickItem* border = nullptr;
            QRectF shown;
            // The pop-up widens to its content with an animation: its final box is the one looked at.
            const bool inside = ShellHarness::WaitFor(
                [&] {
                    border = shell.Item(popup.border);
                    if (!border || !border->isVisible() || border->width() < 10) {
                        return false;
                    }
                    shown = SceneRect(*border);
                    return Inside(shown, inWindow) && border->width() >= border->implicitWidth() - 0.5;
                },
                10000);
            EXPECT_TRUE(inside) << popup.border << " at " << Describe(shown) << " in a window of "
                                << Describe(inWindow);
            std::cout << "[ placement ] " << size.width() << "x" << size.height() << " " << popup.border
                      << " " << Describe(shown) << "\n";
            ++checked;
            // Closed as the user closes it; the toggle lets go with it.
            QTest::keyClick(&window, Qt::Key_Escape);
            ASSERT_TRUE(ShellHarness::WaitFor([&] { return !border->isVisible(); }, kWaitMs));
        }

        // The right column's tab row overflows: its list opens inside the window, and after a tab
        // was picked from it the button is still there and opens the list again (a float button
        // once took its place and floated the pane).
        shell.ShowPane("Recording");
        QQuickItem* list = nullptr;
        for (QQuickItem* candidate = shell.Item("DockTab_Recording"); candidate && !list;
             candidate = candidate->parentItem()) {
            for (QQuickItem* child : candidate->childItems()) {
                if (child->objectName() == QLatin1String("DockTabList")) {
                    list = child;
                }
            }
        }
        if (list && list->isVisible()) {
            for (const char* pick :
                 {"DockTabListItem_AGC", "DockTabListItem_Profiles", "DockTabListItem_Recording"}) {
                SCOPED_TRACE(pick);
                const QRectF before = SceneRect(*list);
                shell.ClickAt(window, before.center().toPoint());
                QQuickItem* item = nullptr;
                ASSERT_TRUE(ShellHarness::WaitFor(
                    [&] {
                        item = shell.Item(pick);
                        return item && item->isVisible() && item->height() > 0;
                    },
                    kWaitMs))
                    << "the list opens from where its button was";
                QQuickItem* menu = item->parentItem();
                while (menu && menu->parentItem() &&
                       menu->objectName() != QLatin1String("StyleMenuContent")) {
                    menu = menu->parentItem();
                }
                ASSERT_NE(menu, nullptr);
                EXPECT_TRUE(Inside(SceneRect(*menu), inWindow))
                    << "tab list at " << Describe(SceneRect(*menu));
                shell.ClickAt(window, SceneRect(*item).center().toPoint());
                ASSERT_TRUE(ShellHarness::WaitFor([&] { return !item->isVisible(); }, kWaitMs));
                EXPECT_TRUE(ShownDockWindows().empty()) << "a pick from the list floated a pane";
                ASSERT_TRUE(ShellHarness::WaitFor(
                    [&] { return list->isVisible() && std::abs(SceneRect(*list).x() - before.x()) < 0.5; },
                    kWaitMs))
                    << "the list button moved to " << Describe(SceneRect(*list));
            }
            std::cout << "[ placement ] " << size.width() << "x" << size.height()
                      << " tab list picked 3 times\n";
        }
    }

    // The one pane that floats, floated by its tab's button at the screen's right edge: the window
    // lies on the screen, whole. Docked back, it is the current tab of its row again.
    shell.ShowPane("AGC");
    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window.resize(size);
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return window.size() == size; }, kWaitMs));
        QQuickItem* floatButton = nullptr;
        ASSERT_TRUE(ShellHarness::WaitFor(
            [&] {
                floatButton = shell.Item("DockFloat_AGC");
                return floatButton && floatButton->isVisible() && floatButton->window() == &window &&
                       Inside(SceneRect(*floatButton), QRectF(0, 0, size.width(), size.height()));
            },
            kWaitMs));
        shell.ClickAt(window, SceneRect(*floatButton).center().toPoint());
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return ShownDockWindows().size() == 1; }, kWaitMs));
        QWindow* floating = ShownDockWindows()[0];
        const QRectF screen = floating->screen() ? QRectF(floating->screen()->availableGeometry()) : QRectF();
        ASSERT_FALSE(screen.isEmpty());
        const QRectF placed(floating->geometry());
        EXPECT_TRUE(Inside(placed, screen))
            << "floated at " << Describe(placed) << " on a screen of " << Describe(screen);
        std::cout << "[ placement ] " << size.width() << "x" << size.height() << " floated AGC "
                  << Describe(placed) << " on " << Describe(screen) << "\n";
        ++checked;
        floating->close();
        ASSERT_TRUE(ShellHarness::WaitFor([&] { return ShownDockWindows().empty(); }, kWaitMs));
    }
    EXPECT_EQ(checked, 3 * (static_cast<int>(popups.size()) + 1));
}
