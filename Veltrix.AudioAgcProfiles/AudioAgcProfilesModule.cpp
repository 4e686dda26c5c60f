/*
 * Hooks the AGC pane into the shell by name. A factory for the pane's model goes under the model's
 * class name, and the view locator learns which QML document answers to the view's name; no model
 * is built here.
 */
#include <QUrl>

#include "Veltrix.AudioAgcProfiles/ViewModels/AudioAgcProfilesViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_AudioAgcProfiles();

void RegisterAudioAgcProfilesModule() {
    // The volatile variable forces the otherwise unused address to be stored, so the linker still
    // has a reference to resolve.
    volatile auto keep = &qml_register_types_Veltrix_AudioAgcProfiles;
    (void)keep;
    RegisterModulePaneModel("AudioAgcProfilesViewModel",
                            [] { return std::make_shared<AudioAgcProfilesViewModel>(); });
    ViewLocator::Register(
        QStringLiteral("Veltrix.AudioAgcProfiles.Views.AudioAgcProfilesView, ") +
            ViewLocator::PartDisplayName(QStringLiteral("Veltrix.AudioAgcProfiles")),
        QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/AudioAgcProfiles/Views/AudioAgcProfilesView.qml")));
}
