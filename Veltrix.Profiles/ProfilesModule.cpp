/*
 * Makes the pane known to the shell by registering a factory for its view model and the QML
 * address of its view.
 */
#include <QUrl>

#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_Profiles();

void RegisterProfilesModule() {
    // Volatile obliges the compiler to perform the store, so the reference survives optimisation.
    volatile auto keep = &qml_register_types_Veltrix_Profiles;
    (void)keep;
    RegisterModulePaneModel("ProfilesViewModel", [] { return std::make_shared<ProfilesViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.Profiles.Views.ProfilesView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.Profiles")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Profiles/Views/ProfilesView.qml")));
}
