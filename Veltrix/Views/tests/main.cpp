#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>

void qml_register_types_Veltrix();

// One application object for the whole run, offscreen with the software scene graph, in a locale
// that groups digits by thousands with commas.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    // The static QML module's types are kept by naming its registration.
    volatile auto keep = &qml_register_types_Veltrix;
    (void)keep;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
