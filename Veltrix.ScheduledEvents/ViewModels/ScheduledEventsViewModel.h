#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Veltrix.Module/IModule.h"
#include "Veltrix.Module/IModuleMenuItemProvider.h"
#include "Veltrix.Profiles/Models/ProfilesModel.h"
#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"
#include "Veltrix.ScheduledEvents/ViewModels/Scheduler.h"
#include "Veltrix/ViewModels/ObservableObject.h"

class IRadioDeviceController;
class ProfilesViewModel;
class QWindow;

// The timed recordings: the events of events.json and their editing in the "Timed Recordings"
// window (the menu entry of that name). The one-second scheduler that runs them is a helper of
// its own (Scheduler), working on this module's list. User-interface thread only.
class ScheduledEventsViewModel : public ObservableObject, public IModule, public IModuleMenuItemProvider {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dock layout")
    Q_CLASSINFO("ViewModelNamespace", "Veltrix.ScheduledEvents.ViewModels")
    Q_CLASSINFO("ViewModelPart", "Veltrix.ScheduledEvents")
    Q_CLASSINFO("Dockable", "true")
    // The list texts of the events, in list order.
    Q_PROPERTY(QStringList Events READ EventTitles NOTIFY EventsChanged)
    Q_PROPERTY(int SelectedEventIndex READ SelectedEventIndex WRITE SetSelectedEventIndex NOTIFY
                   SelectedEventIndexChanged)
    Q_PROPERTY(bool EventSelected READ EventSelected NOTIFY EventSelectedChanged)
    Q_PROPERTY(QString TitleField READ TitleField WRITE SetTitleField NOTIFY TitleFieldChanged)
    // "yyyy-MM-dd".
    Q_PROPERTY(QString EventStartDate READ EventStartDateText WRITE SetEventStartDateText NOTIFY
                   EventStartDateChanged)
    // Ticks of 100 ns since midnight.
    Q_PROPERTY(qint64 EventStartTime READ EventStartTime WRITE SetEventStartTime NOTIFY EventStartTimeChanged)
    // Minutes; an undefined value is ignored.
    Q_PROPERTY(QVariant EventDuration READ EventDurationValue WRITE SetEventDurationValue NOTIFY
                   EventDurationChanged)
    Q_PROPERTY(int StartEventTypeIndex READ StartEventTypeIndex WRITE SetStartEventTypeIndex NOTIFY
                   StartEventTypeIndexChanged)
    Q_PROPERTY(int EndEventTypeIndex READ EndEventTypeIndex WRITE SetEndEventTypeIndex NOTIFY
                   EndEventTypeIndexChanged)
    Q_PROPERTY(QStringList ProfilesList READ ProfileNames NOTIFY ProfilesListChanged)
    Q_PROPERTY(int SelectedProfileIndex READ SelectedProfileIndex WRITE SetSelectedProfileIndex NOTIFY
                   SelectedProfileIndexChanged)
    Q_PROPERTY(
        QString ProfileSummary READ ProfileSummary WRITE SetProfileSummary NOTIFY ProfileSummaryChanged)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified NOTIFY ModifiedChanged)
    Q_PROPERTY(bool Override READ Override WRITE SetOverride NOTIFY OverrideChanged)
    Q_PROPERTY(bool Started READ Started NOTIFY StartedChanged)
    Q_PROPERTY(QStringList ActiveSources READ ActiveSources NOTIFY ActiveSourcesChanged)
    Q_PROPERTY(QString SelectedSourceName READ SelectedSourceName NOTIFY SelectedSourceNameChanged)
    Q_PROPERTY(int SelectedSourceIndex READ SelectedSourceIndex WRITE SetSelectedSourceIndex NOTIFY
                   SelectedSourceIndexChanged)

public:
    static constexpr const char* MenuHeader = "Timed Recordings";
    static constexpr const char* FileName = "events.json";
    static constexpr const char* OverrideSetting = "ScheduledEvents.Override";
    // How long before its start an event is armed.
    static constexpr TimeSpan ProfileTimeDifference = Scheduler::ProfileTimeDifference;

    using Clock = std::function<DateTime()>;
    using ProblemReporter = std::function<void(const QString& message)>;

    explicit ScheduledEventsViewModel(QObject* parent = nullptr);
    ~ScheduledEventsViewModel() override;
    ScheduledEventsViewModel(const ScheduledEventsViewModel&) = delete;
    ScheduledEventsViewModel& operator=(const ScheduledEventsViewModel&) = delete;

    // --- bindable state ---
    const EventList& Events() const { return events_; }
    QStringList EventTitles() const;
    int SelectedEventIndex() const { return selectedEventIndex_; }
    void SetSelectedEventIndex(int value);
    bool EventSelected() const { return IsRow(selectedEventIndex_); }
    QString TitleField() const { return titleField_; }
    void SetTitleField(const QString& value);
    int64_t EventStartDay() const { return eventStartDay_; }
    void SetEventStartDay(int64_t dayNumber);
    QString EventStartDateText() const;
    void SetEventStartDateText(const QString& value);
    qint64 EventStartTime() const { return eventStartTime_; }
    void SetEventStartTime(qint64 ticks);
    std::optional<double> EventDuration() const { return eventDuration_; }
    void SetEventDuration(std::optional<double> minutes);
    QVariant EventDurationValue() const;
    void SetEventDurationValue(const QVariant& value);
    int StartEventTypeIndex() const { return startEventTypeIndex_; }
    void SetStartEventTypeIndex(int value);
    int EndEventTypeIndex() const { return endEventTypeIndex_; }
    void SetEndEventTypeIndex(int value);
    const ProfileList& Profiles() const { return profiles_; }
    QStringList ProfileNames() const;
    int SelectedProfileIndex() const { return selectedProfileIndex_; }
    void SetSelectedProfileIndex(int value);
    QString ProfileSummary() const { return profileSummary_; }
    void SetProfileSummary(const QString& value);
    bool Modified() const { return modified_; }
    void SetModified(bool value);
    bool Override() const { return override_; }
    void SetOverride(bool value);
    bool Started() const { return started_; }
    QStringList ActiveSources() const;
    QString SelectedSourceName() const { return selectedSourceName_; }
    int SelectedSourceIndex() const { return selectedSourceIndex_; }
    void SetSelectedSourceIndex(int value);
    int32_t Version() const { return version_; }
    bool TimerActive() const { return scheduler_.TimerActive(); }

    // --- editing ---
    Q_INVOKABLE void AddEvent();
    Q_INVOKABLE void DeleteEvent();
    Q_INVOKABLE bool CheckForEmptyEntries() const;
    Q_INVOKABLE bool CheckAllEvents() const;
    static bool CheckCollision(const ScheduledEventModel& first, const ScheduledEventModel& second);
    // One line per pair of events that overlap: their names and times, and which records when.
    QStringList ClashingEvents() const;
    void LoadEvents();
    // False, with the reason shown and Modified kept, when the file could not be written.
    Q_INVOKABLE bool SaveEvents();
    Q_INVOKABLE void ResetEvents();
    void LoadProfiles();
    void UpdateProfileList();
    void UpdateEventList();
    void UpdateSources();
    QString FilePath() const;

    // --- scheduler (the helper's steps, as the timer runs them) ---
    void OnTimerElapsed() { scheduler_.OnTimerElapsed(); }
    void StopAnyCurrentRecordings() { scheduler_.StopAnyCurrentRecordings(); }
    void SetProfile(int index) { scheduler_.SetProfile(index); }
    // False when the recording module could not record it now (the user's own recording runs).
    bool StartEvent(int index) { return scheduler_.StartEvent(index); }
    void StopEvent(int index) { scheduler_.StopEvent(index); }
    // "Now" for the scheduler and for new events; the system's local clock unless a test sets one.
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    DateTime Now() const { return clock_ ? clock_() : DateTime::Now(); }

    // --- the editor window ---
    // Opens the editor over the main window; `done` runs once it has closed (at once when there is
    // no main window to show it over).
    void Execute(Completion done) override;
    // The open editor window, or null.
    QWindow* EditorWindow() const;

    void SetProblemReporter(ProblemReporter reporter) { reporter_ = std::move(reporter); }

    // --- IModule ---
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent& ev) override;
    void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) override;
    void OnReceiverPropertyChanged(DeviceIdentifier deviceId, VrxIdentifier vrxId,
                                   const std::string& displayName, const std::string& propertyName) override;
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController* value) override;
    IModuleController* ModuleController() const { return moduleController_; }
    std::string Name() const override { return "ScheduledEvents"; }

signals:
    void EventsChanged();
    void SelectedEventIndexChanged();
    void EventSelectedChanged();
    void TitleFieldChanged();
    void EventStartDateChanged();
    void EventStartTimeChanged();
    void EventDurationChanged();
    void StartEventTypeIndexChanged();
    void EndEventTypeIndexChanged();
    void ProfilesListChanged();
    void SelectedProfileIndexChanged();
    void ProfileSummaryChanged();
    void ModifiedChanged();
    void OverrideChanged();
    void StartedChanged();
    void ActiveSourcesChanged();
    void SelectedSourceNameChanged();
    void SelectedSourceIndexChanged();

private:
    void UpdateModuleController();
    bool IsRow(int index) const { return index >= 0 && index < static_cast<int>(events_.size()); }
    ScheduledEventModel* Selected() const;
    // Steps 2 to 5 of every field edit: change the selected event, put it back to idle, and end
    // what it had under way when the next tick would not arm it again.
    bool EditSelected(const std::function<void(ScheduledEventModel&)>& change, const char* propertyName);
    void EditEvent(int index, std::shared_ptr<ScheduledEventModel> record);
    IRadioDeviceController* Controller(const std::string& name) const;
    ProfilesViewModel* ProfilesModule();
    void Report(const QString& message);

    QString pathName_;
    int32_t version_ = 0;
    bool started_ = false;
    IModuleController* moduleController_ = nullptr;
    int selectedEventIndex_ = -1;
    std::optional<double> eventDuration_ = 0.0;
    int startEventTypeIndex_ = 0;
    int endEventTypeIndex_ = 0;
    bool modified_ = false;
    QString titleField_;
    int64_t eventStartDay_ = 0;
    int64_t eventStartTime_ = 0;
    EventList events_;
    QString selectedSourceName_ = QStringLiteral("Primary SP");
    int selectedSourceIndex_ = 0;
    int selectedProfileIndex_ = 0;
    ProfileList profiles_;
    ProfilesViewModel* profilesViewModel_ = nullptr;
    QString profileSummary_;
    bool override_ = false;
    bool registered_ = false;
    // An unreadable file that could not be moved aside: nothing is written over it.
    bool unreadableFileInPlace_ = false;
    Clock clock_;
    ProblemReporter reporter_;
    QPointer<QWindow> editor_;
    // Last: it reads the fields above for as long as it runs.
    Scheduler scheduler_{Scheduler::Inputs{events_, started_, override_, selectedSourceName_,
                                           moduleController_, profilesViewModel_, [this] { return Now(); }}};
};

// The editor window's own handlers: Save with its two checks, Close with its question. The window
// is disabled while a message box is open.
class ScheduledEventsEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the timed recordings")
    Q_PROPERTY(QObject* model READ Model CONSTANT)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)

public:
    explicit ScheduledEventsEditor(ScheduledEventsViewModel* model) : model_(model) {}

    QObject* Model() const { return model_; }
    bool Busy() const { return busy_; }

    Q_INVOKABLE void SaveButton();
    Q_INVOKABLE void CloseClick();

signals:
    void BusyChanged();
    // The window closes (is made invisible).
    void CloseApproved();

private:
    void SetBusy(bool value);

    QPointer<ScheduledEventsViewModel> model_;
    bool busy_ = false;
};

// From now on the "Timed Recordings" pane holds this module.
void RegisterScheduledEventsModule();
