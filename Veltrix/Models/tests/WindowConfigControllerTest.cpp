/*
 * Checks how a stored window placement is applied to a real QQuickWindow and read back from it.
 * The suite creates one QGuiApplication for its tests, since windows and screens need it, and the
 * tests pass models to Load and then inspect the window or the model that Save returns. They cover
 * the four window states, centring when the position is unknown, and fractional coordinates.
 */
#include "Veltrix/Models/WindowConfigController.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <memory>

namespace {

class WindowConfigControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The platform is picked when the application is constructed, so this has to come first. A
        // value that is already set wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QGuiApplication keeps referring to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "test_veltrix_window_config";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() { app_.reset(); }

    static WindowConfigModel Model(double x, double y, double width, double height, int32_t state) {
        WindowConfigModel model;
        model.SetX(x);
        model.SetY(y);
        model.SetWidth(width);
        model.SetHeight(height);
        model.SetWindowState(state);
        return model;
    }

    static inline std::unique_ptr<QGuiApplication> app_;
};

TEST_F(WindowConfigControllerTest, StoredPlacementIsAppliedAndReadBack) {
    QQuickWindow window;
    WindowConfigController::Load(window, Model(100, 50, 1400, 800, 0));
    EXPECT_EQ(window.position(), QPoint(100, 50));
    EXPECT_EQ(window.size(), QSize(1400, 800));
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);

    const WindowConfigModel saved = WindowConfigController::Save(window);
    EXPECT_EQ(WindowConfigModel::ToJson(saved), WindowConfigModel::ToJson(Model(100, 50, 1400, 800, 0)));
}

TEST_F(WindowConfigControllerTest, EveryStoredStateIsAppliedAndSavedAgain) {
    const Qt::WindowState states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized,
                                      Qt::WindowFullScreen};
    // The stored number is the index into states, for example 2 for maximized. A new window for
    // each state keeps one from carrying over to the next.
    for (int32_t state = 0; state < 4; ++state) {
        QQuickWindow window;
        WindowConfigController::Load(window, Model(10, 20, 640, 480, state));
        EXPECT_EQ(window.windowState(), states[state]) << state;
        EXPECT_EQ(WindowConfigController::Save(window).WindowState(), state);
    }
}

TEST_F(WindowConfigControllerTest, UnknownPositionCentresOnTheAvailableArea) {
    QQuickWindow window;
    // With X unknown the stored Y of 50 is dropped too, and both axes are centred. On an 800 by
    // 600 area at the origin, the window would be at 200, 150.
    WindowConfigModel model = Model(WindowConfigModel::Unknown, 50, 400, 300, 2);
    WindowConfigController::Load(window, model);
    const QRect area = window.screen()->availableGeometry();
    EXPECT_EQ(window.x(), area.x() + (area.width() - 400) / 2);
    EXPECT_EQ(window.y(), area.y() + (area.height() - 300) / 2);
    EXPECT_EQ(window.size(), QSize(400, 300));
    EXPECT_EQ(window.windowState(), Qt::WindowMaximized);

    QQuickWindow sized;
    sized.resize(320, 200);
    // Only the state is known here, so the centring has to use the window's current size.
    WindowConfigModel onlyState;
    onlyState.SetWindowState(0);
    WindowConfigController::Load(sized, onlyState);
    EXPECT_EQ(sized.size(), QSize(320, 200));  // the window's own size stays
    EXPECT_EQ(sized.x(), area.x() + (area.width() - 320) / 2);
}

TEST_F(WindowConfigControllerTest, FractionalPositionsTruncateTowardZero) {
    QQuickWindow window;
    // Rounding to nearest would give 101 for 100.9, and rounding down would give -6 for -5.5.
    WindowConfigController::Load(window, Model(100.9, -5.5, 300, 200, 0));
    EXPECT_EQ(window.position(), QPoint(100, -5));
}

}  // namespace
