#pragma once

#include <QtQml/qqmlregistration.h>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Profiles/Controllers/ProfileApplier.h"
#include "Veltrix.Profiles/Models/ProfilesModel.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IRadioDeviceController;

// The "Profiles" pane's model and module: the device profiles of profiles.json, captured from a
// running source, renamed, deleted and applied again. Capture and apply are its ProfileApplier's;
// the timed recordings find this pane by its module name and apply profiles through that applier.
class ProfilesViewModel : public ObservableObject, public IModule {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.Profiles.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.Profiles")
    Q_CLASSINFO("Dockable", "true")
    // The names of the profiles, in list order (what the grid shows).
    Q_PROPERTY(QStringList Profiles READ ProfileNames NOTIFY ProfilesChanged)
    Q_PROPERTY(int SelectedProfileIndex READ SelectedProfileIndex WRITE SetSelectedProfileIndex NOTIFY
                   SelectedProfileIndexChanged)
    Q_PROPERTY(bool ProfileSelected READ ProfileSelected NOTIFY ProfileSelectedChanged)
    Q_PROPERTY(QString NameField READ NameField WRITE SetNameField NOTIFY NameFieldChanged)
    Q_PROPERTY(
        bool NameEditEnabled READ NameEditEnabled WRITE SetNameEditEnabled NOTIFY NameEditEnabledChanged)
    Q_PROPERTY(int LastSelectedIndex READ LastSelectedIndex WRITE SetLastSelectedIndex NOTIFY
                   LastSelectedIndexChanged)
    Q_PROPERTY(QString ProfileSummary READ ProfileSummary NOTIFY ProfileSummaryChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(QStringList ActiveSources READ ActiveSources NOTIFY ActiveSourcesChanged)

public:
    static constexpr int DefaultApplyTimeoutMs = ProfileApplier::DefaultApplyTimeoutMs;
    // Reports a problem to the user (a message box in the program).
    using ProblemReporter = std::function<void(const QString& message)>;
    using ApplyDone = ProfileApplier::ApplyDone;

    explicit ProfilesViewModel(QObject* parent = nullptr);
    ~ProfilesViewModel() override;
    ProfilesViewModel(const ProfilesViewModel&) = delete;
    ProfilesViewModel& operator=(const ProfilesViewModel&) = delete;

    // --- bindable state ---
    const ProfileList& Profiles() const { return profiles_; }
    QStringList ProfileNames() const;
    int SelectedProfileIndex() const { return selectedProfileIndex_; }
    void SetSelectedProfileIndex(int value);
    bool ProfileSelected() const;
    QString NameField() const { return nameField_; }
    void SetNameField(const QString& value);
    bool NameEditEnabled() const { return nameEditEnabled_; }
    void SetNameEditEnabled(bool value);
    int LastSelectedIndex() const { return lastSelectedIndex_; }
    void SetLastSelectedIndex(int value);
    QString ProfileSummary() const { return profileSummary_; }
    bool Started() const { return started_; }
    QStringList ActiveSources() const;
    int32_t Version() const { return version_; }

    // --- panel operations ---
    Q_INVOKABLE void AddProfileFromSource(const QString& source);
    Q_INVOKABLE void AddProfile() { AddProfileFromSource(QStringLiteral("Primary SP")); }
    Q_INVOKABLE void AddProfileSecondary() { AddProfileFromSource(QStringLiteral("Secondary SP")); }
    Q_INVOKABLE void DeleteProfile();
    void DeleteProfileAt(int row);
    bool EditProfile(int row, std::shared_ptr<ProfilesModel> record);
    Q_INVOKABLE bool NameExists(const QString& name) const;
    void UpdateProfileList();
    Q_INVOKABLE void ApplyProfile();
    Q_INVOKABLE bool IsSecondaryPresent() const;
    // Starts editing the selected profile's name (the edit button, a double tap on the name).
    Q_INVOKABLE void BeginNameEdit();
    // Ends editing with the text box's text: a new unique name is kept and saved; an empty or
    // duplicate one puts the old name back, and only a new, still unnamed profile is discarded.
    Q_INVOKABLE void EndNameEdit(const QString& text);

    void LoadProfiles();
    void SaveProfiles();

    // The profile of that name (the first), or null.
    std::shared_ptr<ProfilesModel> FindProfile(const std::string& name) const;

    // --- capture, summary and apply (the profile applier's, which the timed recordings share) ---
    ProfileApplier& Applier() { return applier_; }
    std::shared_ptr<ProfilesModel> CollectHardwareInfo(const std::string& source) const {
        return applier_.CollectHardwareInfo(source);
    }
    static QString GenerateSummary(const ProfilesModel* record, const QLocale& locale = QLocale()) {
        return ProfileApplier::GenerateSummary(record, locale);
    }
    static QString DemodulatorToString(::Demodulator demodulator) {
        return ProfileApplier::DemodulatorToString(demodulator);
    }
    int32_t RequiredDeviceIndex(const ProfilesModel& record) const {
        return applier_.RequiredDeviceIndex(record);
    }
    bool SetParameters(const ProfilesModel& record) { return applier_.SetParameters(record); }
    bool ApplyProfileSettings(std::shared_ptr<ProfilesModel> record, ApplyDone done = {}) {
        return applier_.ApplyProfileSettings(std::move(record), std::move(done));
    }
    bool SwitchDevice(std::shared_ptr<ProfilesModel> record, ApplyDone done = {}) {
        return record && ApplyProfileSettings(std::move(record), std::move(done));
    }
    bool ApplyPending() const { return applier_.ApplyPending(); }

    void SetProblemReporter(ProblemReporter reporter) { reporter_ = std::move(reporter); }
    void SetApplyTimeoutMs(int ms) { applier_.SetApplyTimeoutMs(ms); }
    QString FilePath() const;

    // --- IModule ---
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override;
    void OnModuleScheduledEvent(const ModuleScheduledEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                   const std::string& displayName, const std::string& propertyName) override;
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    IModuleController* ModuleController() const { return moduleController_; }
    std::string Name() const override { return "Profiles"; }

signals:
    void ProfilesChanged();
    void SelectedProfileIndexChanged();
    void ProfileSelectedChanged();
    void NameFieldChanged();
    void NameEditEnabledChanged();
    void LastSelectedIndexChanged();
    void ProfileSummaryChanged();
    void StartedChanged();
    void ActiveSourcesChanged();

private:
    void UpdateModuleController();
    IRadioDeviceController* Source(const std::string& name) const;
    IRadioDeviceController* ControllerOf(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                         const std::string& displayName) const;
    bool IsRow(int index) const { return index >= 0 && index < static_cast<int>(profiles_.size()); }
    // Ends name editing: saves, and reloads from the file only when the save went through (a
    // failed save keeps the list as the user sees it).
    void FinishNameEdit();
    bool Save();
    void Report(const QString& message);

    QString pathName_;
    int selectedProfileIndex_ = -1;
    QString nameField_;
    ProfileList profiles_;
    QString profileSummary_;
    bool nameEditEnabled_ = false;
    int lastSelectedIndex_ = 0;
    IModuleController* moduleController_ = nullptr;
    int32_t version_ = 0;
    bool started_ = false;

    // The name the edited profile had when editing began; none for a profile that was added and
    // never named.
    std::optional<settings_json::Text> nameBeforeEdit_;
    bool editingNewProfile_ = false;
    // The text last read from or written to the file: a save that would write the same text
    // leaves the file alone.
    std::optional<std::string> fileText_;
    // An unreadable file that could not be moved aside yet: nothing is written over it.
    bool unreadableFileInPlace_ = false;

    ProblemReporter reporter_;
    // Last: it reports through this pane while it runs.
    ProfileApplier applier_;
};

// From now on the "Profiles" pane holds this model, shown by its view.
void RegisterProfilesModule();
