#include <gtest/gtest.h>

#include <QtCore/QLocale>
#include <QtGui/QGuiApplication>

void qml_register_types_Veltrix();
void qml_register_types_Veltrix_Controls();
void qml_register_types_Veltrix_Ui();

// One application object for the whole run, offscreen with the software scene graph, in a locale
// that groups digits by thousands with commas.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    // The static QML modules' types are kept by naming their registrations.
    volatile auto keep = &qml_register_types_Veltrix;
    volatile auto keepControls = &qml_register_types_Veltrix_Controls;
    volatile auto keepUi = &qml_register_types_Veltrix_Ui;
    (void)keep;
    (void)keepControls;
    (void)keepUi;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
