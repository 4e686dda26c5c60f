/*
 * Declares the object that the pane's QML binds to and that the host talks to as a module. The
 * host hands itself over through SetModuleController; from then on reads go straight to the
 * controller it lists, and changes come back as property names that tell the bindings to read
 * again. The step lists work by position: an index is turned into a step on the way out and a step
 * into an index on the way in, with entry 0 catching whatever the list does not hold.
 */
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <cstdint>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix/ViewModels/ObservableObject.h"

// Only a pointer to it is held here, so the full type is needed just in the source file.
class IRadioDeviceController;

// The diversity pane's model: the main device's combining amplitude and phase, its step sizes and
// its state, all read from and written to the "Primary SP" controller on every access. Only the
// two pad locks and the two step-list positions are the pane's own. Without that controller every
// value reads false or 0 and nothing is written. A module by interface only: it never registers
// with the host.
class DiversityViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.Diversity.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.Diversity")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(bool SupportsDiversity READ SupportsDiversity NOTIFY SupportsDiversityChanged)
    Q_PROPERTY(
        bool DiversityEnabled READ DiversityEnabled WRITE SetDiversityEnabled NOTIFY DiversityEnabledChanged)
    Q_PROPERTY(bool DiversityEnabledAndStarted READ DiversityEnabledAndStarted NOTIFY
                   DiversityEnabledAndStartedChanged)
    Q_PROPERTY(float DiversityAmplitude READ DiversityAmplitude WRITE SetDiversityAmplitude NOTIFY
                   DiversityAmplitudeChanged)
    // Degrees.
    Q_PROPERTY(float DiversityPhase READ DiversityPhase WRITE SetDiversityPhase NOTIFY DiversityPhaseChanged)
    Q_PROPERTY(float DiversityAmplitudeStep READ DiversityAmplitudeStep NOTIFY DiversityAmplitudeStepChanged)
    Q_PROPERTY(float DiversityPhaseStep READ DiversityPhaseStep NOTIFY DiversityPhaseStepChanged)
    Q_PROPERTY(QStringList DiversityStepSizes READ DiversityStepSizes CONSTANT)
    Q_PROPERTY(int DiversityAmplitudeStepSizeIndex READ DiversityAmplitudeStepSizeIndex WRITE
                   SetDiversityAmplitudeStepSizeIndex NOTIFY DiversityAmplitudeStepSizeIndexChanged)
    Q_PROPERTY(int DiversityPhaseStepSizeIndex READ DiversityPhaseStepSizeIndex WRITE
                   SetDiversityPhaseStepSizeIndex NOTIFY DiversityPhaseStepSizeIndexChanged)
    Q_PROPERTY(bool DiversityLockAmplitude READ DiversityLockAmplitude WRITE SetDiversityLockAmplitude NOTIFY
                   DiversityLockAmplitudeChanged)
    Q_PROPERTY(bool DiversityLockPhase READ DiversityLockPhase WRITE SetDiversityLockPhase NOTIFY
                   DiversityLockPhaseChanged)

public:
    // The step the "Disabled" entry stands for: fine enough that nothing is rounded.
    static constexpr float DisabledStep = 0.00001f;

    explicit DiversityViewModel(QObject* parent = nullptr);
    ~DiversityViewModel() override;
    // A copy would share the token of a subscription whose callback points at the original object.
    DiversityViewModel(const DiversityViewModel&) = delete;
    DiversityViewModel& operator=(const DiversityViewModel&) = delete;

    // The two mappings undo each other for indexes 0 to 4. Outside that range or list they fall
    // back to DisabledStep and to 0, so a round trip from index 7 ends at 0.
    static float IndexToStepSize(int index);
    static int StepSizeToIndex(float step);

    bool Started() const;
    bool SupportsDiversity() const;
    bool DiversityEnabled() const;
    void SetDiversityEnabled(bool value);
    // Derived from three controller flags, so a notice for any one of them must also raise this
    // name; RadioDeviceController_PropertyChanged does that.
    bool DiversityEnabledAndStarted() const { return DiversityEnabled() && Started() && SupportsDiversity(); }
    float DiversityAmplitude() const;
    // The lock is not consulted here: a locked value is held back earlier, where CalculateValues
    // leaves it out of its report.
    void SetDiversityAmplitude(float value);
    float DiversityPhase() const;
    void SetDiversityPhase(float value);
    // Without a controller this reads 0, which is no entry of the step list, while the index below
    // keeps its own position.
    float DiversityAmplitudeStep() const;
    float DiversityPhaseStep() const;
    QStringList DiversityStepSizes() const { return stepSizes_; }
    int DiversityAmplitudeStepSizeIndex() const { return amplitudeStepIndex_; }
    // Takes any integer. An index outside the list is stored as given while the controller
    // receives DisabledStep.
    void SetDiversityAmplitudeStepSizeIndex(int value);
    int DiversityPhaseStepSizeIndex() const { return phaseStepIndex_; }
    void SetDiversityPhaseStepSizeIndex(int value);
    bool DiversityLockAmplitude() const { return lockAmplitude_; }
    void SetDiversityLockAmplitude(bool value);
    bool DiversityLockPhase() const { return lockPhase_; }
    void SetDiversityLockPhase(bool value);

    // Writes the step for an index to the controller and nothing more: the stored index and the
    // notices are left to the callers.
    void UpdateAmplitudeStep(int index);
    void UpdatePhaseStep(int index);
    void RadioDeviceController_PropertyChanged(const std::string& name);

    // The host's audio, IQ, event and settings callbacks are left empty because the pane learns of
    // changes through its own subscription to the controller.
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    // Null detaches the pane, after which reads give false or 0. Passing the same host again
    // returns early and does not repeat the controller lookup.
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override { return "Diversity"; }

signals:
    void StartedChanged();
    void SupportsDiversityChanged();
    void DiversityEnabledChanged();
    void DiversityEnabledAndStartedChanged();
    void DiversityAmplitudeChanged();
    void DiversityPhaseChanged();
    void DiversityAmplitudeStepChanged();
    void DiversityPhaseStepChanged();
    void DiversityAmplitudeStepSizeIndexChanged();
    void DiversityPhaseStepSizeIndexChanged();
    void DiversityLockAmplitudeChanged();
    void DiversityLockPhaseChanged();

private:
    // Overwrites controllerToken_, so an earlier subscription must already have been dropped;
    // SetModuleController calls Unsubscribe first for that reason.
    void UpdateRadioDeviceController();
    void Unsubscribe();

    // The texts run parallel to the Steps array in the source file; an entry added, removed or
    // moved in one needs the same change in the other.
    const QStringList stepSizes_{QStringLiteral("Disabled"), QStringLiteral("0.0001"),
                                 QStringLiteral("0.001"), QStringLiteral("0.01"), QStringLiteral("0.1")};
    // Both pointers are borrowed and never deleted here. The controller may vanish first, which is
    // why Unsubscribe looks it up again before touching it; the host may not.
    IModuleController* moduleController_ = nullptr;
    IRadioDeviceController* controller_ = nullptr;
    // Zero while nothing is subscribed.
    uint64_t controllerToken_ = 0;
    int amplitudeStepIndex_ = 0;
    int phaseStepIndex_ = 0;
    bool lockAmplitude_ = false;
    bool lockPhase_ = false;
};

// From now on the "Diversity" pane holds this model, shown by its view.
void RegisterDiversityModule();
