#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IDisplayRouterController;
class SpectrumGradient;

// What the audio and multiplex spectrum panes share: they read everything through from the
// display router's selected source, relay that source's rows of one spectrum to their view and
// send back only the width in bins the engine should produce. Modules by interface only: they never
// register with the host, so the module hooks stay empty.
class SpectrumPaneViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    Q_PROPERTY(QString SpectrumGradientKey READ SpectrumGradientKey NOTIFY SpectrumGradientKeyChanged)
    Q_PROPERTY(bool FrequencyTicks READ FrequencyTicks NOTIFY FrequencyTicksChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(
        int FilterBandwidth READ FilterBandwidth WRITE SetFilterBandwidth NOTIFY FilterBandwidthChanged)
    Q_PROPERTY(double DemodSampleRate READ DemodSampleRate NOTIFY DemodSampleRateChanged)
    Q_PROPERTY(QString SourceDisplayName READ SourceDisplayName NOTIFY SourceDisplayNameChanged)

public:
    // One row of display bins, one byte per bin; raised on the engine's display thread.
    using RowsEvent = Event<std::span<const uint8_t>>;

    explicit SpectrumPaneViewModel(QObject* parent = nullptr);
    ~SpectrumPaneViewModel() override;
    SpectrumPaneViewModel(const SpectrumPaneViewModel&) = delete;
    SpectrumPaneViewModel& operator=(const SpectrumPaneViewModel&) = delete;

    QString SpectrumGradientKey() const;
    bool FrequencyTicks() const;
    bool Started() const;
    int FilterBandwidth() const;
    void SetFilterBandwidth(int value);
    double DemodSampleRate() const;
    QString SourceDisplayName() const;

    // The rows of this pane's spectrum, passed on without a copy; empty rows are dropped.
    RowsEvent& Rows() { return rows_; }
    // The bins per row the pane asks of the selected source; nothing without one.
    virtual double DisplayWidth() const = 0;
    virtual void SetDisplayWidth(double bins) = 0;
    // The gradient of that name in the palette controller; null for a name it does not hold or
    // while the pane has no host.
    const SpectrumGradient* GetSpectrumGradient(const QString& key) const;

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;

signals:
    void SpectrumGradientKeyChanged();
    void FrequencyTicksChanged();
    void StartedChanged();
    void FilterBandwidthChanged();
    void DemodSampleRateChanged();
    void SourceDisplayNameChanged();

protected:
    IDisplayRouterController* Router() const { return router_; }
    // The router's event that carries this pane's spectrum.
    virtual RowsEvent& RouterRows(IDisplayRouterController& router) const = 0;
    // A property change of the selected source, passed on by the router.
    virtual void RouterPropertyChanged(const std::string& name);
    virtual void SelectedSourceChanged();

private:
    void UpdateDisplayRouter();
    void Unsubscribe();

    IModuleController* moduleController_ = nullptr;
    IDisplayRouterController* router_ = nullptr;
    RowsEvent* routerRows_ = nullptr;
    uint64_t selectionToken_ = 0;
    uint64_t rowsToken_ = 0;
    uint64_t propertyToken_ = 0;
    RowsEvent rows_;
};
