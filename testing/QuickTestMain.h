// The main of a Qt Quick test program: offscreen unless told otherwise, the Qt Quick file dialog
// rather than a platform one, the software scene graph and the program's own control style (the
// tests see the controls as users do), all set before the application.
// Include it from the one source of a program that defines main.
#pragma once

#include <gtest/gtest.h>
#include <QtCore/QThreadPool>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include "Veltrix/Styles/VeltrixStyle.h"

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

namespace veltrix::testing {

// Runs the program's tests; environment (owned by the test framework once given), when given, is
// registered after the application is made.
inline int RunQuickTests(int argc, char** argv, ::testing::Environment* environment = nullptr) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen unless told otherwise (the test list is read without the tests' environment).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_QPA_PLATFORMTHEME", "");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A test may ask for another style (the toolkit's plain one, to compare against ours).
    if (const QByteArray style = qgetenv("VELTRIX_TEST_CONTROL_STYLE"); !style.isEmpty()) {
        QQuickStyle::setStyle(QString::fromLatin1(style));
    } else {
        veltrix::styles::Use();
    }
    QGuiApplication app(argc, argv);
    if (environment != nullptr) {
        ::testing::AddGlobalTestEnvironment(environment);
    }
    const int result = RUN_ALL_TESTS();
    // Textures and images the scene graph hands back to the event loop when a window goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}

}  // namespace veltrix::testing
