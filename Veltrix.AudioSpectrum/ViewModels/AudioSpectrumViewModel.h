#pragma once

#include <QtQml/qqmlregistration.h>

#include "Veltrix.AudioSpectrum/ViewModels/SpectrumPaneViewModel.h"

// The "Audio SP" pane's model: the demodulated audio of the selected source on a fixed axis from 0
// to 24 kHz.
class AudioSpectrumViewModel : public SpectrumPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.AudioSpectrum.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.AudioSpectrum")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(double AudioSampleRate READ AudioSampleRate CONSTANT)
    Q_PROPERTY(qint64 DisplayCenterFrequency READ DisplayCenterFrequency CONSTANT)
    Q_PROPERTY(double AudioDisplayWidth READ AudioDisplayWidth WRITE SetAudioDisplayWidth NOTIFY
                   AudioDisplayWidthChanged)

public:
    using SpectrumPaneViewModel::SpectrumPaneViewModel;

    double AudioSampleRate() const { return 24000.0; }
    qint64 DisplayCenterFrequency() const { return 12000; }
    double AudioDisplayWidth() const;
    void SetAudioDisplayWidth(double value);
    RowsEvent& OnAudioFftAvailable() { return Rows(); }

    double DisplayWidth() const override { return AudioDisplayWidth(); }
    void SetDisplayWidth(double bins) override { SetAudioDisplayWidth(bins); }
    std::string Name() const override { return "Audiospectrum"; }

signals:
    void AudioDisplayWidthChanged();

protected:
    RowsEvent& RouterRows(IDisplayRouterController& router) const override;
};

// From now on the "Audio SP" pane holds this model, shown by its view.
void RegisterAudioSpectrumModule();
