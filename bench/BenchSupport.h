// What the benchmarks share: the Qt application of the display and pane benchmarks, and the length
// of the windows they measure over.
#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include "Veltrix/Styles/VeltrixStyle.h"

namespace veltrix::bench {

// The length of a measuring window: `normal` seconds, or VELTRIX_BENCH_SECONDS when set (the test
// suite's short run of every benchmark sets it, so that one still checks the whole road).
inline double MeasureSeconds(double normal) {
    const QByteArray text = qgetenv("VELTRIX_BENCH_SECONDS");
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    return ok && seconds > 0 ? seconds : normal;
}

// Offscreen with the software scene graph unless an X server is asked for (QT_QPA_PLATFORM=xcb,
// as xvfb-run gives, then OpenGL), and the program's own control style, all set before the
// application is made.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "veltrix_bench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QT_QPA_PLATFORMTHEME", "");
    QQuickWindow::setGraphicsApi(qgetenv("QT_QPA_PLATFORM") == "offscreen" ? QSGRendererInterface::Software
                                                                           : QSGRendererInterface::OpenGL);
    // The controls look up the program's style singletons, as in the program itself.
    veltrix::styles::Use();
    // Kept to the end of the process: destroyed among the exit handlers it would run Qt's clean-up
    // after objects it needs (the pointing devices among them) are gone.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

}  // namespace veltrix::bench
