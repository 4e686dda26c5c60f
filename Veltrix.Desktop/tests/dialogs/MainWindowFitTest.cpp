// The real main window over the real engine at the screen sizes people have: every tool of the
// receiver pane's tool bar is in the window or in its overflow pop-up, the side bar scrolls, and
// no two texts on screen cover each other.

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QJSValue>
#include <QPointer>

#include "App.h"
#include "DialogsEngineSupport.h"
#include "Veltrix/Dock/DockItem.h"
#include "Veltrix/Models/GlobalSettingsProviderSingleton.h"
#include "Veltrix/ViewModels/MainRadioViewModel.h"
#include "testing/SceneTexts.h"

using namespace dialogs_test;

namespace main_window_fit {

using veltrix::testing::scene_texts::AllItems;
using veltrix::testing::scene_texts::ShownRect;

QQuickItem* Named(QQuickWindow* window, const char* name) {
    for (QQuickItem* item : AllItems(window)) {
        if (item->objectName() == QLatin1String(name)) {
            return item;
        }
    }
    return nullptr;
}

QRectF SceneRect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A QML list held in a `var` property.
QVariantList ToList(const QVariant& value) {
    if (value.canConvert<QJSValue>() && value.userType() == qMetaTypeId<QJSValue>()) {
        return value.value<QJSValue>().toVariant().toList();
    }
    return value.toList();
}

// Tool-bar items that can be neither seen whole in the bar nor found in its overflow area.
std::vector<std::string> UnreachableTools(QQuickWindow* window, QQuickItem* overflow, QQuickItem* bar,
                                          int* inOverflow) {
    std::vector<std::string> lost;
    *inOverflow = 0;
    auto* area = overflow->property("area").value<QQuickItem*>();
    const QRectF barRect = ShownRect(bar, QRectF(0, 0, bar->width(), bar->height()), window);
    for (const QVariant& group : ToList(overflow->property("declared"))) {
        for (const QVariant& entry : ToList(group)) {
            auto* item = entry.value<QQuickItem*>();
            if (!item) {
                continue;
            }
            if (item->parentItem() == area) {
                ++*inOverflow;
                continue;
            }
            if (!item->isVisible()) {
                continue;
            }
            const QRectF rect = SceneRect(item);
            if (!barRect.contains(rect.adjusted(0.5, 0.5, -0.5, -0.5))) {
                std::ostringstream out;
                out << item->objectName().toStdString() << " at " << rect.x() << ".." << rect.right()
                    << " outside the bar " << barRect.x() << ".." << barRect.right();
                lost.push_back(out.str());
            }
        }
    }
    return lost;
}

void Click(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

}  // namespace main_window_fit

using namespace main_window_fit;

namespace main_window_fit {

// One program window for the suite: the engine takes its main window once.
class MainWindowFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = new App(Engine::Instance().Backend());
        started_ = app_->Start();
    }
    static void TearDownTestSuite() {
        if (app_->Window()) {
            app_->Window()->hide();
        }
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started_); }

    static inline App* app_ = nullptr;
    static inline bool started_ = false;
};

}  // namespace main_window_fit

TEST_F(MainWindowFit, AtEachScreenSizeEveryToolIsReachableTheSideBarScrollsAndNoTextsOverlap) {
    App& app = *app_;
    QQuickWindow* window = app.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_LE(window->minimumWidth(), 800);
    EXPECT_LE(window->minimumHeight(), 600);
    MainRadioViewModel* pane = app.MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->RefreshDevicesComplete(); }, kWaitMs));
    // The side bar at its longest: the device controls shown and every section open.
    GlobalSettingsProviderSingleton::Instance().SetShowSidebarDeviceControls(true);
    pane->setProperty("SidebarIsVisible", true);
    for (const char* open : {"DeviceExpanderOpen", "ControlExpanderOpen", "AgcExpanderOpen",
                             "AudioExpanderOpen", "BandsExpanderOpen", "OptionsExpanderOpen"}) {
        pane->setProperty(open, true);
    }

    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->showNormal();
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, kWaitMs));

        QQuickItem* bar = Named(window, "ToolBar");
        QQuickItem* overflow = Named(window, "ToolBarOverflow");
        QQuickItem* more = Named(window, "OtherActionsButton");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(overflow, nullptr);
        ASSERT_NE(more, nullptr);
        int inOverflow = 0;
        std::vector<std::string> lost;
        // The bar settles after the layout has passed over the new width.
        const bool settled = QTest::qWaitFor(
            [&] {
                lost = UnreachableTools(window, overflow, bar, &inOverflow);
                return lost.empty() && more->isVisible();
            },
            kWaitMs);
        EXPECT_TRUE(settled) << ::testing::PrintToString(lost);
        const QRectF moreRect = SceneRect(more);
        EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(moreRect))
            << "\"⋯\" at " << moreRect.x() << ".." << moreRect.right();
        if (size.width() <= 1024) {
            EXPECT_GT(inOverflow, 0) << "a narrow pane puts some tools into the overflow";
        }

        // What went into the overflow shows, whole and inside the window, when "⋯" opens.
        if (inOverflow > 0) {
            Click(window, more);
            auto* area = overflow->property("area").value<QQuickItem*>();
            ASSERT_TRUE(QTest::qWaitFor([&] { return area->isVisible() && area->height() > 0; }, kWaitMs));
            for (QQuickItem* item : area->childItems()) {
                if (item->isVisible()) {
                    const QRectF rect = SceneRect(item);
                    EXPECT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(rect))
                        << item->objectName().toStdString() << " at " << rect.x() << ',' << rect.y();
                }
            }
            QTest::keyClick(window, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !area->isVisible(); }, kWaitMs));
        }

        // The side bar scrolls to its end (the Options section's bottom) by the wheel.
        QQuickItem* scroller = Named(window, "renderingParamsPanelScrollViewer");
        QQuickItem* options = Named(window, "OptionsExpander");
        ASSERT_NE(scroller, nullptr);
        ASSERT_NE(options, nullptr);
        const QRectF view = SceneRect(scroller);
        const auto sideBarAtItsEnd = [&] {
            const QRectF rect = SceneRect(options);
            return rect.bottom() <= view.bottom() + 0.5;
        };
        const QPoint inside = view.center().toPoint();
        auto* flick = scroller->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flick, nullptr);
        // Notch by notch, each let run out before the next, as a hand turns a wheel.
        for (int turn = 0; turn < 400 && !sideBarAtItsEnd(); ++turn) {
            QWheelEvent wheel(inside, window->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(static_cast<quint64>(1000 + 250 * turn));
            QCoreApplication::sendEvent(window, &wheel);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !flick->property("moving").toBool(); }, kWaitMs));
        }
        EXPECT_TRUE(QTest::qWaitFor(sideBarAtItsEnd, kWaitMs))
            << "the Options section ends at " << SceneRect(options).bottom() << ", the side bar at "
            << view.bottom();

        std::vector<std::string> overlaps;
        const bool clear = QTest::qWaitFor(
            [&] {
                overlaps = veltrix::testing::TextOverlaps(window);
                return overlaps.empty();
            },
            2000);
        EXPECT_TRUE(clear) << ::testing::PrintToString(overlaps);
    }
}

namespace main_window_fit {

DockItem* FindPane(QObject* dock, const QString& id) {
    auto* item = qobject_cast<DockItem*>(dock);
    if (!item) {
        return nullptr;
    }
    if (item->kind() == QLatin1String("pane") && item->dockId() == id) {
        return item;
    }
    for (QObject* child : item->items()) {
        if (auto* found = FindPane(child, id)) {
            return found;
        }
    }
    for (QObject* window : item->windows()) {
        if (auto* found = FindPane(window->property("layout").value<QObject*>(), id)) {
            return found;
        }
    }
    return nullptr;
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

}  // namespace main_window_fit

TEST_F(MainWindowFit, FloatingAPaneAgainFromItsFloatingWindowLeavesNoEmptyWindow) {
    App& app = *app_;
    QObject* root = app.ViewModel()->Layout();
    ASSERT_NE(root, nullptr);
    DockItem* agc = FindPane(root, QStringLiteral("AGC"));
    ASSERT_NE(agc, nullptr);
    ASSERT_TRUE(agc->canFloat());
    const QPointer<DockItem> docked(agc);
    agc->floatOut(100, 100, 400, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownDockWindows().size() == 1; }, kWaitMs));
    const QPointer<QWindow> firstWindow(ShownDockWindows()[0]);

    // The pane's face inside the floating window (the layout's faces are made anew), floated once
    // more from there.
    DockItem* floating = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            floating = docked ? nullptr : FindPane(app.ViewModel()->Layout(), QStringLiteral("AGC"));
            return floating != nullptr;
        },
        kWaitMs));
    floating->floatOut(150, 150, 400, 300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto shown = ShownDockWindows();
            return shown.size() == 1 && shown[0] != firstWindow.data() &&
                   (!firstWindow || !firstWindow->isVisible());
        },
        kWaitMs))
        << ShownDockWindows().size() << " floating windows";

    ShownDockWindows()[0]->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownDockWindows().empty(); }, kWaitMs));
    EXPECT_NE(FindPane(app.ViewModel()->Layout(), QStringLiteral("AGC")), nullptr) << "docked back";
}

namespace main_window_fit {

// The first item under the window's root (the pop-ups' overlay included) that satisfies test.
template <typename Test>
QQuickItem* FirstItem(QQuickWindow* window, Test test) {
    for (QQuickItem* item : AllItems(window)) {
        if (test(item)) {
            return item;
        }
    }
    return nullptr;
}

// A tool of the pane's tool bar, in the bar or in the overflow (out of the window's item tree
// while its pop-up is closed).
QQuickItem* Tool(QQuickItem* overflow, const char* name) {
    for (const QVariant& group : ToList(overflow->property("declared"))) {
        for (const QVariant& entry : ToList(group)) {
            auto* item = entry.value<QQuickItem*>();
            if (item && item->objectName() == QLatin1String(name)) {
                return item;
            }
        }
    }
    return nullptr;
}

bool InsideWindow(QQuickWindow* window, QQuickItem* item) {
    return QRectF(0, 0, window->width(), window->height())
        .contains(SceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Clicks a tool of the pane's tool bar where the user finds it: in the bar, or in the pop-up of
// "⋯" when the bar is too narrow for it (which then closes again).
class ToolBarHand {
public:
    ToolBarHand(QQuickWindow* window, QQuickItem* overflow, QQuickItem* more)
        : window_(window),
          area_(overflow->property("area").value<QQuickItem*>()),
          more_(more),
          popup_(more->findChild<QObject*>(QStringLiteral("OtherPopup"))) {}

    bool Opened() const { return popup_ && popup_->property("opened").toBool(); }

    // Clicks at the given share of the item's width, across its middle.
    ::testing::AssertionResult Click(QQuickItem* item, double across = 0.5) {
        const bool moved = item->parentItem() == area_;
        if (moved && !Opened()) {
            main_window_fit::Click(window_, more_);
            if (!QTest::qWaitFor([&] { return Opened() && area_->isVisible(); }, kWaitMs)) {
                return ::testing::AssertionFailure() << "\"⋯\" did not open its pop-up";
            }
        }
        if (!item->isVisible() || !InsideWindow(window_, item)) {
            const QRectF rect = SceneRect(item);
            return ::testing::AssertionFailure()
                   << item->objectName().toStdString() << " is not shown inside the window (at " << rect.x()
                   << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height()
                   << (moved ? ", in the overflow" : "") << ')';
        }
        const QPointF at = item->mapToScene(QPointF(item->width() * across, item->height() / 2));
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        return ::testing::AssertionSuccess();
    }

    // Clicks the name shown beside a tool moved into the pop-up.
    ::testing::AssertionResult ClickName(QQuickItem* tool) {
        if (tool->parentItem() != area_) {
            return ::testing::AssertionFailure()
                   << tool->objectName().toStdString() << " is not in the overflow";
        }
        if (!Opened()) {
            main_window_fit::Click(window_, more_);
            if (!QTest::qWaitFor([&] { return Opened() && area_->isVisible(); }, kWaitMs)) {
                return ::testing::AssertionFailure() << "\"⋯\" did not open its pop-up";
            }
        }
        const QString name = tool->property("toolTipText").toString();
        QQuickItem* label = FirstItem(window_, [&](QQuickItem* item) {
            return item->objectName() == QLatin1String("ToolBarOverflowName") &&
                   item->property("text").toString() == name && item->isVisible();
        });
        if (label == nullptr || !InsideWindow(window_, label)) {
            return ::testing::AssertionFailure()
                   << "no name \"" << name.toStdString() << "\" shown in the pop-up";
        }
        main_window_fit::Click(window_, label);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Close() {
        // "⋯" again, as the user closes it.
        if (Opened()) {
            main_window_fit::Click(window_, more_);
            if (!QTest::qWaitFor([&] { return !Opened(); }, kWaitMs)) {
                return ::testing::AssertionFailure() << "the pop-up of \"⋯\" stays open";
            }
        }
        return ::testing::AssertionSuccess();
    }

private:
    QQuickWindow* window_;
    QQuickItem* area_;
    QQuickItem* more_;
    QObject* popup_;
};

// Brings the item into the side bar's view, as the wheel would (the wheel itself is checked above).
void ScrollSideBarTo(QQuickWindow* window, QQuickItem* item) {
    QQuickItem* scroller = Named(window, "renderingParamsPanelScrollViewer");
    ASSERT_NE(scroller, nullptr);
    auto* flick = scroller->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    auto* content = flick->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const double most = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
    flick->setProperty("contentY", std::clamp(rect.y() - 8, 0.0, most));
    const QRectF view = SceneRect(scroller);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.contains(SceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5)); },
                                kWaitMs))
        << item->objectName().toStdString() << " not brought into the side bar's view";
}

}  // namespace main_window_fit

TEST_F(MainWindowFit, AtEachScreenSizeTheNamedControlsAnswerAClick) {
    App& app = *app_;
    QQuickWindow* window = app.Window();
    ASSERT_NE(window, nullptr);
    MainRadioViewModel* pane = app.MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->RefreshDevicesComplete(); }, kWaitMs));
    GlobalSettingsProviderSingleton::Instance().SetShowSidebarDeviceControls(true);
    pane->setProperty("SidebarIsVisible", true);
    pane->setProperty("BandsExpanderOpen", true);

    for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->showNormal();
        window->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, kWaitMs));
        QQuickItem* bar = nullptr;
        QQuickItem* overflow = nullptr;
        QQuickItem* more = nullptr;
        int inOverflow = 0;
        std::vector<std::string> lost;
        // The bar settles after the layout has passed over a new width (the side bar's too); the
        // pane's face may be made anew meanwhile (a layout rebuilt after a pane docked back).
        // "⋯" itself may go once nothing is left in the overflow (a wide pane without the side bar).
        const auto settled = [&](bool withMore = true) {
            return QTest::qWaitFor(
                [&] {
                    bar = Named(window, "ToolBar");
                    overflow = Named(window, "ToolBarOverflow");
                    more = Named(window, "OtherActionsButton");
                    return bar && overflow && more &&
                           (lost = UnreachableTools(window, overflow, bar, &inOverflow)).empty() &&
                           (!withMore || (more->isVisible() && InsideWindow(window, more)));
                },
                kWaitMs);
        };
        // A narrow pane keeps tools in the overflow, so "⋯" is there; a wide one may need none.
        ASSERT_TRUE(settled(size.width() <= 1024))
            << "the tool bar did not settle: " << ::testing::PrintToString(lost);
        std::optional<ToolBarHand> hand(std::in_place, window, overflow, more);

        // "⋯" opens its pop-up and closes it again.
        if (more->isVisible()) {
            ASSERT_TRUE(hand->Click(more));
            EXPECT_TRUE(QTest::qWaitFor([&] { return hand->Opened(); }, kWaitMs)) << "\"⋯\" opened nothing";
            ASSERT_TRUE(hand->Close());
        }

        // The layout button hides the side bar and shows it again. In the overflow the side bar
        // is hidden by a click on the button's name beside it, as in a menu.
        for (const bool shown : {false, true}) {
            QQuickItem* layout = Tool(overflow, "HidePanelButton");
            ASSERT_NE(layout, nullptr);
            const bool moved = layout->parentItem() == overflow->property("area").value<QQuickItem*>();
            ASSERT_TRUE(!shown && moved ? hand->ClickName(layout) : hand->Click(layout));
            EXPECT_TRUE(QTest::qWaitFor([&] { return pane->property("SidebarIsVisible").toBool() == shown; },
                                        kWaitMs))
                << "the side bar is still " << (shown ? "hidden" : "shown");
            ASSERT_TRUE(hand->Close());
            // (Only the horizontal fit here: the volume slider's box, back in a wide bar, reaches
            // a few pixels above it.)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    overflow = Named(window, "ToolBarOverflow");
                    more = Named(window, "OtherActionsButton");
                    QQuickItem* button = overflow ? Tool(overflow, "HidePanelButton") : nullptr;
                    return more && button &&
                           (button->parentItem() == overflow->property("area").value<QQuickItem*>() ||
                            InsideWindow(window, button));
                },
                kWaitMs))
                << "the layout button is neither in the window nor in the overflow";
            hand.emplace(window, overflow, more);
        }
        QQuickItem* sideBar = Named(window, "SideBar");
        ASSERT_NE(sideBar, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sideBar->isVisible() && sideBar->width() > 0; }, kWaitMs));

        // The volume follows where the slider is clicked: low at its left, high at its right.
        QQuickItem* volume = Tool(overflow, "VolumeSlider");
        ASSERT_NE(volume, nullptr);
        ASSERT_TRUE(hand->Click(volume, 0.85));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return pane->property("AudioVolumePercent").toUInt() >= 30; }, kWaitMs))
            << "volume " << pane->property("AudioVolumePercent").toUInt() << " after a click at its right";
        ASSERT_TRUE(hand->Click(volume, 0.15));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return pane->property("AudioVolumePercent").toUInt() <= 20; }, kWaitMs))
            << "volume " << pane->property("AudioVolumePercent").toUInt() << " after a click at its left";
        ASSERT_TRUE(hand->Close());

        // Bands/KeyPad: each tab shows its page.
        QQuickItem* tabs = Named(window, "BandsKeyPadTabs");
        ASSERT_NE(tabs, nullptr);
        for (const auto& [name, index] : {std::pair{"KeyPadTabButton", 1}, std::pair{"BandsTabButton", 0}}) {
            QQuickItem* tab = Named(window, name);
            ASSERT_NE(tab, nullptr) << name;
            ScrollSideBarTo(window, tab);
            main_window_fit::Click(window, tab);
            EXPECT_TRUE(QTest::qWaitFor(
                [&, wanted = index] { return tabs->property("currentIndex").toInt() == wanted; }, kWaitMs))
                << name << " left the tab at " << tabs->property("currentIndex").toInt();
        }

        // Preferences through the "Veltrix" menu of the window's menu bar.
        QQuickItem* menuTitle = FirstItem(window, [](QQuickItem* item) {
            return item->inherits("QQuickMenuBarItem") &&
                   item->property("text").toString() == QLatin1String("Veltrix");
        });
        ASSERT_NE(menuTitle, nullptr);
        ASSERT_TRUE(InsideWindow(window, menuTitle));
        main_window_fit::Click(window, menuTitle);
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                entry = FirstItem(window, [](QQuickItem* item) {
                    return item->objectName().startsWith(QLatin1String("ApplicationMenuEntry")) &&
                           item->isVisible() &&
                           item->property("text").toString().trimmed() == QLatin1String("Preferences");
                });
                return entry != nullptr && entry->height() > 0;
            },
            kWaitMs))
            << "the Veltrix menu shows no Preferences";
        EXPECT_TRUE(InsideWindow(window, entry));
        main_window_fit::Click(window, entry);
        QQuickWindow* preferences = WaitForWindow(QStringLiteral("GlobalSettingsView"));
        ASSERT_NE(preferences, nullptr) << "Preferences did not open";
        dialogs_test::Click(preferences, "OkButton");
        ASSERT_TRUE(WaitGone(QStringLiteral("GlobalSettingsView")));
    }
}

namespace main_window_fit {

// The height the grid gives its rows, from its own provider.
double RowHeight(QQuickItem* grid) {
    QJSValue provider = grid->property("rowHeightProvider").value<QJSValue>();
    return provider.isCallable() ? provider.call({QJSValue(0)}).toNumber() : 0.0;
}

}  // namespace main_window_fit

TEST_F(MainWindowFit, TheDefaultLayoutShowsFourFrequencyRowsWhereTheReceiverKeepsTheRoomItNeeds) {
    App& app = *app_;
    QQuickWindow* window = app.Window();
    ASSERT_NE(window, nullptr);
    struct Case {
        QSize size;
        int rows;  // the least number of whole grid rows in view
    };
    // The smallest screen keeps the receiver's room first: three rows fit there.
    for (const Case& c : {Case{QSize(800, 600), 3}, Case{QSize(1024, 768), 4}, Case{QSize(1600, 1000), 4}}) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        window->showNormal();
        window->resize(c.size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == c.size; }, kWaitMs));
        QQuickItem* grid = nullptr;
        QQuickItem* receiver = nullptr;
        QQuickItem* frequencies = nullptr;
        double rowHeight = 0;
        double shownRows = 0;
        double receiverNeeds = 0;
        // The docks settle once the split views have passed over the new height.
        const bool settled = QTest::qWaitFor(
            [&] {
                grid = Named(window, "DataGridStoredFrequencies");
                receiver = Named(window, "DockPane_MainSP");
                frequencies = Named(window, "DockPane_Frequencies");
                QQuickItem* docks = Named(window, "DockHost");
                if (!grid || !receiver || !frequencies || !docks) {
                    return false;
                }
                // The docks reach down to the window's new bottom, and the last pane of the column
                // ends where they do once the split views have passed over the new height.
                const double bottom = SceneRect(docks).bottom();
                if (bottom > window->height() || bottom < window->height() - 40 ||
                    std::abs(SceneRect(frequencies).bottom() - bottom) > 2) {
                    return false;
                }
                rowHeight = RowHeight(grid);
                const QRectF shown = ShownRect(grid, QRectF(0, 0, grid->width(), grid->height()), window);
                shownRows = rowHeight > 0 ? shown.height() / rowHeight : 0;
                QQuickItem* receiverView = Named(window, "MainRadioView");
                receiverNeeds = receiverView ? receiverView->property("neededHeight").toDouble() : 0;
                return shownRows >= c.rows && receiver->height() >= receiverNeeds;
            },
            kWaitMs);
        EXPECT_TRUE(settled) << "the grid shows " << shownRows << " rows of " << rowHeight
                             << " px; the receiver's pane is " << (receiver ? receiver->height() : -1)
                             << " px tall (it needs " << receiverNeeds << "), the Frequencies pane "
                             << (frequencies ? frequencies->height() : -1);
        std::printf("%dx%d: %.1f frequency rows in view, receiver pane %.0f px, Frequencies pane %.0f px\n",
                    c.size.width(), c.size.height(), shownRows, receiver ? receiver->height() : -1.0,
                    frequencies ? frequencies->height() : -1.0);
    }
}
