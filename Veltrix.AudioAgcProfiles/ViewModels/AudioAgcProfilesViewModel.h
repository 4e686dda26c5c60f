#pragma once

#include <QtQml/qqmlregistration.h>
#include <QLocale>
#include <QString>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Shared/Event.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IAudioAgcProfilesController;
class IRadioDeviceController;

// The AGC pane's model: the nine times of the three shared audio AGC profiles, read from and
// written to the global settings' profile records on every access (nothing is copied, so a
// change made elsewhere shows at the next announcement), and whether the main receiver runs.
// A module by interface only: it never registers with the host.
class AudioAgcProfilesViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.AudioAgcProfiles.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.AudioAgcProfiles")
    Q_CLASSINFO("Dockable", "true")
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
#define AGC_PROFILE_PROPERTY(Name) Q_PROPERTY(float Name READ Name WRITE Set##Name NOTIFY Name##Changed)
    AGC_PROFILE_PROPERTY(SlowAttack)
    AGC_PROFILE_PROPERTY(SlowHold)
    AGC_PROFILE_PROPERTY(SlowRelease)
    AGC_PROFILE_PROPERTY(MediumAttack)
    AGC_PROFILE_PROPERTY(MediumHold)
    AGC_PROFILE_PROPERTY(MediumRelease)
    AGC_PROFILE_PROPERTY(FastAttack)
    AGC_PROFILE_PROPERTY(FastHold)
    AGC_PROFILE_PROPERTY(FastRelease)
#undef AGC_PROFILE_PROPERTY

public:
    enum class Field { Attack, Hold, Release };

    // Without a profiles controller the process-wide one is taken at hookup.
    explicit AudioAgcProfilesViewModel(IAudioAgcProfilesController* profiles = nullptr,
                                       QObject* parent = nullptr);
    ~AudioAgcProfilesViewModel() override;
    AudioAgcProfilesViewModel(const AudioAgcProfilesViewModel&) = delete;
    AudioAgcProfilesViewModel& operator=(const AudioAgcProfilesViewModel&) = delete;

    bool Started() const;

#define AGC_PROFILE_ACCESSORS(Name, Type, F) \
    float Name() const {                     \
        return Value(Type, Field::F);        \
    }                                        \
    void Set##Name(float value) {            \
        SetValue(Type, Field::F, value);     \
    }
    AGC_PROFILE_ACCESSORS(SlowAttack, 0, Attack)
    AGC_PROFILE_ACCESSORS(SlowHold, 0, Hold)
    AGC_PROFILE_ACCESSORS(SlowRelease, 0, Release)
    AGC_PROFILE_ACCESSORS(MediumAttack, 1, Attack)
    AGC_PROFILE_ACCESSORS(MediumHold, 1, Hold)
    AGC_PROFILE_ACCESSORS(MediumRelease, 1, Release)
    AGC_PROFILE_ACCESSORS(FastAttack, 2, Attack)
    AGC_PROFILE_ACCESSORS(FastHold, 2, Hold)
    AGC_PROFILE_ACCESSORS(FastRelease, 2, Release)
#undef AGC_PROFILE_ACCESSORS

    // The value as the shortest text that reads back as the same single-precision number, in
    // the locale (10.1 shows "10.1", not the double 10.100000381469727).
    static QString ValueText(float value, const QLocale& locale);
    Q_INVOKABLE QString valueText(float value) const {
        return ValueText(value, QLocale());
    }

    // Handlers, public for the controllers' events (and the tests).
    void ControllerOnProfileChanged(int type);
    void RadioDeviceController_PropertyChanged(const std::string& name);

    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    std::string Name() const override {
        return "AudioAgcProfiles";
    }

signals:
    void StartedChanged();
    void SlowAttackChanged();
    void SlowHoldChanged();
    void SlowReleaseChanged();
    void MediumAttackChanged();
    void MediumHoldChanged();
    void MediumReleaseChanged();
    void FastAttackChanged();
    void FastHoldChanged();
    void FastReleaseChanged();

private:
    float Value(int type, Field field) const;
    void SetValue(int type, Field field, float value);
    void UpdateControllers();
    void Unsubscribe();

    IAudioAgcProfilesController* givenProfiles_;
    IAudioAgcProfilesController* profiles_ = nullptr;
    IRadioDeviceController* controller_ = nullptr;
    IModuleController* moduleController_ = nullptr;
    Event<int>::Token profileToken_ = 0;
    uint64_t controllerToken_ = 0;
};

// From now on the "AGC" pane holds this model, shown by its view.
void RegisterAudioAgcProfilesModule();
