/*
 * Makes the pane known to the shell by registering a factory, which builds a new view model on
 * each call, and the QML page that stands for the view's name.
 */
#include <QUrl>

#include "Veltrix.AuxSpectrum/ViewModels/AuxSpectrumViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_AuxSpectrum();

void RegisterAuxSpectrumModule() {
    volatile auto keep = &qml_register_types_Veltrix_AuxSpectrum;
    (void)keep;
    RegisterModulePaneModel("AuxSpectrumViewModel", [] { return std::make_shared<AuxSpectrumViewModel>(); });
    // The key joins the view's type name and the part's display name with a comma.
    ViewLocator::Register(QStringLiteral("Veltrix.AuxSpectrum.Views.AuxSpectrumView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.AuxSpectrum")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/AuxSpectrum/Views/AuxSpectrumView.qml")));
}
