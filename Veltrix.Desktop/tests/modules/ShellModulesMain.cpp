// The module panes in the whole program over the real engine (testing/ShellHarness).
#include <gtest/gtest.h>
#include <QtCore/QThreadPool>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include "testing/ShellHarness.h"

// Qt 6.4's software scene graph keeps the textures of the toolkit's own images (the drop-down
// arrows, the file dialog's icons) in a reference cycle that outlives the window; the allocations
// are Qt's alone (the stacks end inside the libraries).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libQt6Quick.so\n"
           "leak:QRasterPaintEngine\n"
           "leak:QBezier::addToPolygon\n"
           "leak:QPixmap::fromImage\n"
           "leak:QImageData::create\n"
           "leak:ExternalRefCountData::getAndRef\n";
}

namespace {
class ProgramEnvironment : public ::testing::Environment {
public:
    void TearDown() override { veltrix::testing::ShellHarness::Shutdown(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The Qt Quick file dialog rather than a platform one.
    qputenv("QT_QPA_PLATFORMTHEME", "");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment());
    const int result = RUN_ALL_TESTS();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
