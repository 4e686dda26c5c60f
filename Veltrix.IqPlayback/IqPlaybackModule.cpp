/*
 * Makes the IQ playback pane known to the application: it registers a factory for the view model
 * and ties the view's name to its QML file.
 */
#include <QUrl>

#include "Veltrix.IqPlayback/ViewModels/IqPlaybackViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_IqPlayback();

void RegisterIqPlaybackModule() {
    volatile auto keep = &qml_register_types_Veltrix_IqPlayback;
    (void)keep;
    // Each call of the factory makes a new model, so no state is shared through it.
    RegisterModulePaneModel("IqPlaybackViewModel", [] { return std::make_shared<IqPlaybackViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.IqPlayback.Views.IqPlaybackView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.IqPlayback")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/IqPlayback/Views/IqPlaybackView.qml")));
}
