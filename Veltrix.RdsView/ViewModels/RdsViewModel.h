#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Shared/CoreRadioListeners.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IDisplayRouterController;

// The "RDS" pane's model: what the RDS decoder of the display router's selected source reports,
// and whether that source can show RDS at all (running, decoder on, wide FM). The texts are kept
// until the source sends others; the three flags are read through on every access. A module by
// interface only: it never registers with the host.
class RdsViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.RdsView.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.RdsView")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(QString PiCode READ PiCode NOTIFY PiCodeChanged)
    Q_PROPERTY(QString PsText READ PsText NOTIFY PsTextChanged)
    Q_PROPERTY(QString ProgramTypeText READ ProgramTypeText NOTIFY ProgramTypeTextChanged)
    Q_PROPERTY(QString RadioTextA READ RadioTextA NOTIFY RadioTextAChanged)
    Q_PROPERTY(QString RadioTextB READ RadioTextB NOTIFY RadioTextBChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool RdsDecoderEnable READ RdsDecoderEnable NOTIFY RdsDecoderEnableChanged)
    Q_PROPERTY(bool RdsAvailable READ RdsAvailable NOTIFY RdsAvailableChanged)

public:
    // One block of constellation points as (I, Q) pairs, valid only during the call.
    using ConstellationEvent = Event<std::span<const float>>;

    explicit RdsViewModel(QObject* parent = nullptr);
    ~RdsViewModel() override;
    RdsViewModel(const RdsViewModel&) = delete;
    RdsViewModel& operator=(const RdsViewModel&) = delete;

    // "" for 0, else the code in decimal and, in brackets, in upper-case hexadecimal.
    static QString FormatPiCode(uint16_t code);

    QString PiCode() const { return FormatPiCode(piCode_); }
    QString PsText() const { return psText_; }
    QString ProgramTypeText() const { return programTypeText_; }
    QString RadioTextA() const { return radioTextA_; }
    QString RadioTextB() const { return radioTextB_; }
    bool Started() const;
    bool RdsDecoderEnable() const;
    bool RdsAvailable() const;

    ConstellationEvent& RdsConstellationAvailable() { return constellation_; }

    void DisplayRouterController_OnRdsUpdateAvailable(veltrix::RdsUpdateType type, uint16_t piCode,
                                                      const std::string& ps, const std::string& radioText,
                                                      const std::string& pty, bool abFlag);

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "RdsView"; }

signals:
    void PiCodeChanged();
    void PsTextChanged();
    void ProgramTypeTextChanged();
    void RadioTextAChanged();
    void RadioTextBChanged();
    void StartedChanged();
    void RdsDecoderEnableChanged();
    void RdsAvailableChanged();

private:
    void UpdateDisplayRouter();
    void Unsubscribe();
    void RouterPropertyChanged(const std::string& name);
    void SelectedSourceChanged();

    IModuleController* moduleController_ = nullptr;
    IDisplayRouterController* router_ = nullptr;
    uint64_t constellationToken_ = 0;
    uint64_t updateToken_ = 0;
    uint64_t propertyToken_ = 0;
    uint64_t selectionToken_ = 0;
    uint16_t piCode_ = 0;
    QString psText_;
    QString programTypeText_;
    QString radioTextA_;
    QString radioTextB_;
    ConstellationEvent constellation_;
};

// From now on the "RDS" pane holds this model, shown by its view.
void RegisterRdsViewModule();
