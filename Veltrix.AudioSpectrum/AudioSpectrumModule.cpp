/*
 * Makes the audio spectrum pane known to the shell: its model through a factory under the class
 * name, its QML document under the view's name followed by the display name of its part.
 */
#include <QUrl>

#include "Veltrix.AudioSpectrum/ViewModels/AudioSpectrumViewModel.h"
#include "Veltrix/Dock/ShellPanes.h"
#include "Veltrix/Views/ViewLocator.h"

// The module's QML types are linked statically; naming their registration keeps them.
void qml_register_types_Veltrix_AudioSpectrum();

void RegisterAudioSpectrumModule() {
    // Storing the address in a volatile variable keeps the reference from being optimised away.
    volatile auto keep = &qml_register_types_Veltrix_AudioSpectrum;
    (void)keep;
    RegisterModulePaneModel("AudioSpectrumViewModel",
                            [] { return std::make_shared<AudioSpectrumViewModel>(); });
    ViewLocator::Register(
        QStringLiteral("Veltrix.AudioSpectrum.Views.AudioSpectrumView, ") +
            ViewLocator::PartDisplayName(QStringLiteral("Veltrix.AudioSpectrum")),
        QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/AudioSpectrum/Views/AudioSpectrumView.qml")));
}
