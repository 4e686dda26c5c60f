/*
 * Makes the recording pane known to the shell by registering a factory for its view model and the
 * address of its QML view.
 */
#include <QUrl>

#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_Recording();

void RegisterRecordingModule() {
    // The volatile store must be carried out, so the reference to the registration function
    // survives optimisation.
    volatile auto keep = &qml_register_types_Veltrix_Recording;
    (void)keep;
    RegisterModulePaneModel("RecordingViewModel", [] { return std::make_shared<RecordingViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.Recording.Views.RecordingView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.Recording")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/Recording/Views/RecordingView.qml")));
}
