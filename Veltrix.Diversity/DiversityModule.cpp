/*
 * Ties the diversity pane to the shell: one call registers a factory that makes the pane's model
 * and the address of the QML view that displays it.
 */
#include <QUrl>

#include "Veltrix.Diversity/ViewModels/DiversityViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_Diversity();

void RegisterDiversityModule() {
    // The volatile local keeps the reference to the registration symbol from being optimised away.
    volatile auto keep = &qml_register_types_Veltrix_Diversity;
    (void)keep;
    RegisterModulePaneModel("DiversityViewModel", [] { return std::make_shared<DiversityViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.Diversity.Views.DiversityView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.Diversity")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Diversity/Views/DiversityView.qml")));
}
