// The pane view's tests: offscreen with the software scene graph, set before the application.
#include <gtest/gtest.h>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
