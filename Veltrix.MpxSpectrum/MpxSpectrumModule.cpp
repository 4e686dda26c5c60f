#include <QUrl>

#include "Veltrix.MpxSpectrum/ViewModels/MpxSpectrumViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_MpxSpectrum();
void qml_register_types_Veltrix_AudioSpectrum();

void RegisterMpxSpectrumModule() {
    // The view is built of the audio pane's layout.
    volatile auto keep = &qml_register_types_Veltrix_MpxSpectrum;
    volatile auto keepLayout = &qml_register_types_Veltrix_AudioSpectrum;
    (void)keep;
    (void)keepLayout;
    RegisterModulePaneModel("MpxSpectrumViewModel", [] { return std::make_shared<MpxSpectrumViewModel>(); });
    ViewLocator::Register(QStringLiteral("Veltrix.MpxSpectrum.Views.MpxSpectrumView, ") +
                              ViewLocator::PartDisplayName(QStringLiteral("Veltrix.MpxSpectrum")),
                          QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/MpxSpectrum/Views/MpxSpectrumView.qml")));
}
