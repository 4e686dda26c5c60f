#pragma once

#include <QtQml/qqmlregistration.h>

#include "Veltrix.AudioSpectrum/ViewModels/SpectrumPaneViewModel.h"

// The "MPX SP" pane's model: the wide-FM multiplex of the selected source from 0 Hz to half the
// demodulator's rate, available for WFM on a device that delivers the multiplex spectrum.
class MpxSpectrumViewModel : public SpectrumPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.MpxSpectrum.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.MpxSpectrum")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(bool MpxViewAvailable READ MpxViewAvailable NOTIFY MpxViewAvailableChanged)
    Q_PROPERTY(double MpxSampleRate READ MpxSampleRate NOTIFY MpxSampleRateChanged)
    Q_PROPERTY(qint64 DisplayCenterFrequency READ DisplayCenterFrequency NOTIFY DisplayCenterFrequencyChanged)
    Q_PROPERTY(
        double MpxDisplayWidth READ MpxDisplayWidth WRITE SetMpxDisplayWidth NOTIFY MpxDisplayWidthChanged)

public:
    using SpectrumPaneViewModel::SpectrumPaneViewModel;

    bool MpxViewAvailable() const;
    // The span of the plot: half the demodulator's rate.
    double MpxSampleRate() const { return DemodSampleRate() * 0.5; }
    // A quarter of the whole-hertz rate, the fraction dropped.
    qint64 DisplayCenterFrequency() const;
    double MpxDisplayWidth() const;
    void SetMpxDisplayWidth(double value);
    RowsEvent& OnMpxFftAvailable() { return Rows(); }

    double DisplayWidth() const override { return MpxDisplayWidth(); }
    void SetDisplayWidth(double bins) override { SetMpxDisplayWidth(bins); }
    std::string Name() const override { return "MpxSpectrum"; }

signals:
    void MpxViewAvailableChanged();
    void MpxSampleRateChanged();
    void DisplayCenterFrequencyChanged();
    void MpxDisplayWidthChanged();

protected:
    RowsEvent& RouterRows(IDisplayRouterController& router) const override;
    void RouterPropertyChanged(const std::string& name) override;
    void SelectedSourceChanged() override;

private:
    void AnnounceAxisAndAvailability();
};

// From now on the "MPX SP" pane holds this model, shown by its view.
void RegisterMpxSpectrumModule();
