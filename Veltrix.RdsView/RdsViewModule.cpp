/*
 * Makes the RDS pane known to the shell by registering a factory, which makes a new model at each
 * call, and by mapping the view's name, with its part's display name, to the QML file.
 */
#include <QUrl>

#include "Veltrix.RdsView/ViewModels/RdsViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_RdsView();

void RegisterRdsViewModule() {
    volatile auto keep = &qml_register_types_Veltrix_RdsView;
    (void)keep;
    RegisterModulePaneModel("RdsViewModel", [] { return std::make_shared<RdsViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.RdsView.Views.RdsView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.RdsView")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/RdsView/Views/RdsView.qml")));
}
