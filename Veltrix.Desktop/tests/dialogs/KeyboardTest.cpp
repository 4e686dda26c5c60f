// The program by keys alone: Tab moves a focus frame the user can see through a dialog, Escape
// closes each dialog as its Cancel or Close does, and the login box takes typing at once and keeps
// the user name after a refused login.

#include <gtest/gtest.h>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "App.h"
#include "DialogsEngineSupport.h"
#include "Veltrix/ViewModels/ServerListEditorViewModel.h"

using namespace dialogs_test;

namespace keyboard_test {

bool LoginOverlayShown(App& app) {
    auto* overlay = Item(app.Window(), "Overlay");
    return overlay && overlay->isVisible();
}

// The item that holds the window's keyboard focus now.
QQuickItem* FocusedItem(QQuickWindow* window) {
    return window->activeFocusItem();
}

// The control whose focus frame shows, and the frame's colour where it is drawn (the middle of its
// left edge), or null.
QQuickItem* ShownFocusFrame(QQuickWindow* window) {
    for (QQuickItem* item = FocusedItem(window); item; item = item->parentItem()) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == QLatin1String("FocusFrame") && child->isVisible()) {
                return child;
            }
        }
    }
    return nullptr;
}

}  // namespace keyboard_test

using namespace keyboard_test;

TEST(Keyboard, TabShowsAFocusFrameThatMovesThroughADialogAndEscapeClosesEachDialog) {
    auto& engine = Engine::Instance();
    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));

    app.OpenGlobalSettingsDialog();
    QQuickWindow* window = WaitForWindow(QStringLiteral("GlobalSettingsView"));
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kWaitMs));
    // Nothing shows a frame before the keyboard is used.
    EXPECT_EQ(ShownFocusFrame(window), nullptr);

    // Each Tab: a frame around the focused control, drawn in the frame colour on the grab, and a
    // different control each time.
    std::vector<QString> visited;
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* frame = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (frame = ShownFocusFrame(window)) != nullptr; }, kWaitMs))
            << "no focus frame after Tab " << press + 1;
        const QColor colour =
            frame->property("border").value<QObject*>()
                ? frame->property("border").value<QObject*>()->property("color").value<QColor>()
                : QColor();
        ASSERT_TRUE(colour.isValid());
        const QPointF edge = frame->mapToScene(QPointF(1, frame->height() / 2));
        QImage grab;
        const bool drawn = QTest::qWaitFor(
            [&] {
                grab = window->grabWindow();
                const QColor seen = grab.pixelColor(edge.toPoint());
                return std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                           std::abs(seen.blue() - colour.blue()) <=
                       24;
            },
            kWaitMs);
        EXPECT_TRUE(drawn) << "the frame's edge at " << edge.x() << "," << edge.y() << " shows "
                           << grab.pixelColor(edge.toPoint()).name().toStdString() << ", not "
                           << colour.name().toStdString();
        const QString name = FocusedItem(window)->objectName();
        std::cout << "[ keyboard ] Tab " << press + 1 << ": " << name.toStdString() << "\n";
        EXPECT_TRUE(std::find(visited.begin(), visited.end(), name) == visited.end() || name.isEmpty())
            << name.toStdString() << " took the focus twice";
        visited.push_back(name);
    }
    EXPECT_TRUE(std::find(visited.begin(), visited.end(), QStringLiteral("DeviceDiscovery")) !=
                visited.end());

    // An open drop-down list: Escape closes the list, the dialog stays; the next Escape closes it.
    auto* region = Item(window, "IARURegion");
    ASSERT_NE(region, nullptr);
    region->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    auto* popup = region->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, kWaitMs));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->property("visible").toBool(); }, kWaitMs));
    EXPECT_NE(FindWindow(QStringLiteral("GlobalSettingsView")), nullptr)
        << "Escape in the list closed the dialog";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(QStringLiteral("GlobalSettingsView")));

    app.OpenAboutDialog();
    window = WaitForWindow(QStringLiteral("AboutDialogView"));
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(QStringLiteral("AboutDialogView")));

    // Remote Devices: Escape is its Close, which asks first when there are unsaved changes.
    app.OpenServerListDialog();
    window = WaitForWindow(QStringLiteral("ServerListEditorView"));
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
    app.OpenServerListDialog();
    window = WaitForWindow(QStringLiteral("ServerListEditorView"));
    ASSERT_NE(window, nullptr);
    auto* editor = qobject_cast<ServerListEditorViewModel*>(window->property("viewModel").value<QObject*>());
    ASSERT_NE(editor, nullptr);
    editor->AddServer();
    ASSERT_TRUE(editor->Modified());
    QTest::keyClick(window, Qt::Key_Escape);
    QQuickWindow* question = WaitForWindow(QStringLiteral("MessageBox"));
    ASSERT_NE(question, nullptr) << "unsaved changes are asked about";
    EXPECT_NE(FindWindow(QStringLiteral("ServerListEditorView")), nullptr);
    question->close();
    ASSERT_TRUE(WaitGone(QStringLiteral("MessageBox")));
    EXPECT_NE(FindWindow(QStringLiteral("ServerListEditorView")), nullptr)
        << "closing the question keeps the editor";
    window->close();
    ASSERT_TRUE(WaitGone(QStringLiteral("ServerListEditorView")));
}

TEST(Keyboard, TheLoginBoxTakesTypingAtOnceAndKeepsTheNameAfterARefusedLogin) {
    auto& engine = Engine::Instance();
    App app(engine.Backend());
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.Window(), kWaitMs));
    app.Window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.Window(), kWaitMs));
    auto* pane = app.MainPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->RefreshDevicesComplete(); }, kWaitMs));
    // No device behind the answer: the login goes nowhere, as one the server refuses.
    pane->SetSelectedDeviceIndex(99);
    auto* path = pane->RadioDeviceController();
    ASSERT_NE(path, nullptr);

    path->OnAuthenticationRequired().Raise(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoginOverlayShown(app) && Item(app.Window(), "LoginUsername"); },
                                kWaitMs));
    // Typed straight away, with no click first.
    KeyClicks(app.Window(), QStringLiteral("alice"));
    EXPECT_EQ(Text(app.Window(), "LoginUsername"), QStringLiteral("alice"));
    QTest::keyClick(app.Window(), Qt::Key_Tab);
    KeyClicks(app.Window(), QStringLiteral("wrong"));
    EXPECT_EQ(Text(app.Window(), "LoginPassword"), QStringLiteral("wrong"));
    QTest::keyClick(app.Window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !LoginOverlayShown(app); }, kWaitMs)) << "Enter logs in";

    path->OnAuthenticationRequired().Raise(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* failure = Item(app.Window(), "LoginFailure");
            return LoginOverlayShown(app) && failure && failure->isVisible();
        },
        kWaitMs));
    EXPECT_EQ(Text(app.Window(), "LoginUsername"), QStringLiteral("alice")) << "the name is kept";
    EXPECT_EQ(Text(app.Window(), "LoginPassword"), QString()) << "the refused password is not";
    ASSERT_NE(FocusedItem(app.Window()), nullptr);
    EXPECT_EQ(FocusedItem(app.Window())->objectName(), QStringLiteral("LoginUsername"));
    Click(app.Window(), "LoginCancel");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !LoginOverlayShown(app); }, kWaitMs));
}
