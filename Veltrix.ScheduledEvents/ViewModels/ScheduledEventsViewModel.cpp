/*
 * Holds the timed recordings behind the editor window and keeps three things in step: the events,
 * the fields that mirror the selected event, and the scheduler. The setters for title, times and
 * types pass a change to EditSelected, which swaps in an altered copy, puts it back to idle and
 * refreshes the fields through UpdateEventList. The module controller has to be set before events
 * can load, since it supplies the settings path and the Profiles module. Edits stay in memory
 * until SaveEvents writes them, and ScheduledEventsEditor asks the user before clashes are saved
 * or edits dropped.
 */
#include "Veltrix.ScheduledEvents/ViewModels/ScheduledEventsViewModel.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix.Profiles/Controllers/ProfileApplier.h"
#include "Veltrix.Profiles/Models/ProfilesFile.h"
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix.ScheduledEvents/Models/EventsFile.h"
#include "Veltrix/Controllers/ControllerIdentifiers.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"
#include "Veltrix/Shell/MessageBox.h"
#include "Veltrix/Views/DialogService.h"

namespace {

// A null text and an empty one both become an empty string, so the difference is lost on the way
// to the view.
QString ToQString(const settings_json::Text& text) {
    return text ? QString::fromStdString(*text) : QString();
}

bool IqDeviceType(DeviceType type) {
    return type == DeviceType::IqDevice || type == DeviceType::NetworkIqDevice ||
           type == DeviceType::NetworkChannelIqDevice;
}

}  // namespace

ScheduledEventsViewModel::ScheduledEventsViewModel(QObject* parent) : ObservableObject(parent) {}

ScheduledEventsViewModel::~ScheduledEventsViewModel() {
    // The timer stops first, so that no tick works on the events while the rest is taken down.
    scheduler_.StopTimer();
    if (editor_) {
        // Set before close(), so that a handler of the close finds the approval in place and need
        // not ask about unsaved changes.
        editor_->setProperty("closeApproved", true);
        editor_->close();
    }
    if (moduleController_) {
        moduleController_->UnregisterMenu(this);
        moduleController_->Unregister(this);
    }
    // Only edits are written: a list that failed to load is never saved over the file.
    if (registered_ && modified_) {
        SaveEvents();
    }
}

// Empty until the module controller has supplied the settings path; LoadEvents and SaveEvents both
// test for that.
QString ScheduledEventsViewModel::FilePath() const {
    if (pathName_.isEmpty()) {
        return {};
    }
    return QDir(pathName_).filePath(QString::fromLatin1(FileName));
}

// --- bindable state ---

QStringList ScheduledEventsViewModel::EventTitles() const {
    QStringList titles;
    for (const auto& event : events_) {
        titles.push_back(ToQString(event->TitleList()));
    }
    return titles;
}

// The pointer is borrowed from the list. EditSelected replaces the record in its slot, so fetch it
// again after an edit instead of keeping it.
ScheduledEventModel* ScheduledEventsViewModel::Selected() const {
    return IsRow(selectedEventIndex_) ? events_[static_cast<size_t>(selectedEventIndex_)].get() : nullptr;
}

// A negative value passes the check and stands for no selection, as -1 does after an empty list
// was loaded. The profiles are loaded first because UpdateEventList goes on to look up the event's
// profile among them.
void ScheduledEventsViewModel::SetSelectedEventIndex(int value) {
    if (value == selectedEventIndex_ || value >= static_cast<int>(events_.size())) {
        return;
    }
    selectedEventIndex_ = value;
    RaisePropertyChanged("SelectedEventIndex");
    LoadProfiles();
    UpdateEventList();
}

// Replaces the pointer and leaves the old record as it was for anyone still holding it. The index
// is not checked here; the caller must have done so.
void ScheduledEventsViewModel::EditEvent(int index, std::shared_ptr<ScheduledEventModel> record) {
    events_[static_cast<size_t>(index)] = std::move(record);
    emit EventsChanged();
}

// The common path for edits to the selected event. `change` works on a copy, which then takes the
// old record's place, set back to idle. Returns false, with nothing changed, when no row is
// selected. The list counts as modified even if `change` left the values as they were.
bool ScheduledEventsViewModel::EditSelected(const std::function<void(ScheduledEventModel&)>& change,
                                            const char* propertyName) {
    if (!IsRow(selectedEventIndex_)) {
        return false;
    }
    const int index = selectedEventIndex_;
    const auto& current = events_[static_cast<size_t>(index)];
    // Read before the swap: `current` refers to the slot in the list, and after EditEvent that
    // slot holds the new, idle record.
    const bool wasRunning = current->Running();
    const bool wasArmed = current->Armed();
    const uint64_t recordingId = current->RecordingId();
    auto record = std::make_shared<ScheduledEventModel>(*current);
    change(*record);
    record->SetProfileLoaded(false);
    record->SetInProgress(false);
    EditEvent(index, record);
    // A handler of EventsChanged may move the selection, for instance a view that rebuilds its
    // rows, so it is put back before UpdateEventList reads it.
    selectedEventIndex_ = index;
    UpdateEventList();
    modified_ = true;
    // The edit puts the event back to idle. One that the next tick arms again is started and ended
    // as before; one that it does not (moved away from now, in the last seconds before its end, or
    // while ticks may not take over the user's source) would leave its recording running for good.
    if ((wasRunning || wasArmed) && !scheduler_.ArmedAgainAt(*record, Now())) {
        // The first argument asks for the recording to be stopped. It is true only for an event
        // that was running and has a known end type; one that was merely armed has sent no start
        // request yet.
        scheduler_.CutShort(wasRunning && Scheduler::KnownEnd(*record), recordingId);
    }
    RaisePropertyChanged("SelectedEventIndex");
    RaisePropertyChanged(propertyName);
    RaisePropertyChanged("Modified");
    return true;
}

void ScheduledEventsViewModel::SetTitleField(const QString& value) {
    if (value == titleField_) {
        return;
    }
    titleField_ = value;
    EditSelected([&](ScheduledEventModel& e) { e.SetTitle(value.toStdString()); }, "TitleField");
}

// A day number outside the range falls back to 0001-01-01.
QString ScheduledEventsViewModel::EventStartDateText() const {
    const auto day = DateTime::FromTicks(eventStartDay_ * TimeSpan::TicksPerDay, DateTimeKind::Unspecified);
    int year = 1;
    int month = 1;
    int date = 1;
    if (day) {
        day->Civil(year, month, date);
    }
    return QDate(year, month, date).toString(Qt::ISODate);
}

// Only the first ten characters count, so "2025-03-01T14:30:00" gives 2025-03-01 and the time is
// ignored. The year limits match the range that DateTime can hold.
void ScheduledEventsViewModel::SetEventStartDateText(const QString& value) {
    const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        return;
    }
    SetEventStartDay(DateTime::DayNumberOf(date.year(), date.month(), date.day()));
}

// Moves the start to another day at the same time and keeps the duration, so the end moves with
// it. If start or end would leave the range, the event keeps its old times, and the refresh in
// EditSelected puts the field back to the event's day.
void ScheduledEventsViewModel::SetEventStartDay(int64_t dayNumber) {
    if (dayNumber == eventStartDay_) {
        return;
    }
    eventStartDay_ = dayNumber;
    const int64_t time = eventStartTime_;
    EditSelected(
        [&](ScheduledEventModel& e) {
            const auto start =
                DateTime::FromTicks(dayNumber * TimeSpan::TicksPerDay + time, DateTimeKind::Unspecified);
            const auto end = start ? start->Add(e.Duration()) : std::nullopt;
            if (start && end) {
                e.SetStartDateTime(*start);
                e.SetEndDateTime(*end);
            }
        },
        "EventStartDate");
}

// Takes ticks since midnight, from 0 up to but not including 864,000,000,000. For example
// 522,000,000,000 is 14:30, and an event of 5 minutes then ends at 14:35. As with the day, start
// and end change together or not at all.
void ScheduledEventsViewModel::SetEventStartTime(qint64 ticks) {
    if (ticks == eventStartTime_ || ticks < 0 || ticks >= TimeSpan::TicksPerDay) {
        return;
    }
    eventStartTime_ = ticks;
    const int64_t day = eventStartDay_;
    EditSelected(
        [&](ScheduledEventModel& e) {
            const auto start =
                DateTime::FromTicks(day * TimeSpan::TicksPerDay + ticks, DateTimeKind::Unspecified);
            const auto end = start ? start->Add(e.Duration()) : std::nullopt;
            if (start && end) {
                e.SetStartDateTime(*start);
                e.SetEndDateTime(*end);
            }
        },
        "EventStartTime");
}

// The start stays and the end moves. Fractions of a minute are cut off: 7.9 on an event that
// starts at 12:00 stores 7 minutes and an end of 12:07, and the refresh then shows 7 in the field.
void ScheduledEventsViewModel::SetEventDuration(std::optional<double> minutes) {
    // Beyond a 32-bit count of minutes the field takes nothing.
    if (!minutes || *minutes == eventDuration_ || !std::isfinite(*minutes) || *minutes < 0 ||
        *minutes > std::numeric_limits<int32_t>::max()) {
        // The limit also keeps FromMinutes within 64 bits: 2,147,483,647 minutes are about 1.3e18
        // ticks, and an int64_t holds about 9.2e18.
        return;
    }
    eventDuration_ = minutes;
    const auto whole = static_cast<int64_t>(std::trunc(*minutes));
    EditSelected(
        [&](ScheduledEventModel& e) {
            const TimeSpan duration = TimeSpan::FromMinutes(whole);
            // A long duration can still push the end past the year 9999. Then neither value is
            // stored, so duration and end keep agreeing.
            if (const auto end = e.StartDateTime().Add(duration)) {
                e.SetDuration(duration);
                e.SetEndDateTime(*end);
            }
        },
        "EventDuration");
}

QVariant ScheduledEventsViewModel::EventDurationValue() const {
    return eventDuration_ ? QVariant(*eventDuration_) : QVariant();
}

// A cleared field or text that is not a number becomes nullopt, which SetEventDuration ignores, so
// the event keeps its duration.
void ScheduledEventsViewModel::SetEventDurationValue(const QVariant& value) {
    bool ok = false;
    const double minutes = value.toDouble(&ok);
    SetEventDuration(value.isValid() && !value.isNull() && ok ? std::optional<double>(minutes)
                                                              : std::nullopt);
}

// Index 1 is RecordingIQ and other values are RecordingAudio. The profiles are loaded after the
// edit because LoadProfiles filters by the start type stored in the event.
void ScheduledEventsViewModel::SetStartEventTypeIndex(int value) {
    if (value == startEventTypeIndex_) {
        return;
    }
    startEventTypeIndex_ = value;
    EditSelected(
        [&](ScheduledEventModel& e) {
            e.SetStartEvent(value == 1 ? StartEventTypes::RecordingIQ : StartEventTypes::RecordingAudio);
        },
        "StartEventTypeIndex");
    // The profiles that suit the new type; the event keeps its profile until another is chosen.
    LoadProfiles();
    selectedProfileIndex_ = 0;
    RaisePropertyChanged("SelectedProfileIndex");
}

void ScheduledEventsViewModel::SetEndEventTypeIndex(int value) {
    if (value == endEventTypeIndex_) {
        return;
    }
    endEventTypeIndex_ = value;
    EditSelected(
        [&](ScheduledEventModel& e) {
            e.SetEndEvent(value == 1 ? EndEventTypes::CloseApplication : EndEventTypes::RecordingEnd);
        },
        "EndEventTypeIndex");
}

QStringList ScheduledEventsViewModel::ProfileNames() const {
    QStringList names;
    for (const auto& profile : profiles_) {
        names.push_back(ToQString(profile->Name()));
    }
    return names;
}

// Unlike the other editor fields, this one changes the event in place, without EditSelected. The
// index refers to profiles_, whose row 0 is the "no profile" entry, and not to the full list of
// the Profiles module.
void ScheduledEventsViewModel::SetSelectedProfileIndex(int value) {
    if (value == selectedProfileIndex_) {
        return;
    }
    selectedProfileIndex_ = value;
    ScheduledEventModel* event = Selected();
    if (event && value >= 0 && value < static_cast<int>(profiles_.size())) {
        const auto& chosen = profiles_[static_cast<size_t>(value)];
        if (event->ProfileName() != chosen->Name()) {
            event->SetProfileName(chosen->Name());
            modified_ = true;
        }
        // The entry for no profile is built by LoadProfiles with just a name, so the source is set
        // to the primary one here instead of being copied from it.
        event->SetSource(event->ProfileName() == std::string(Scheduler::kNoProfile)
                             ? settings_json::Text(PrimarySourceName)
                             : chosen->Source());
        event->SetInProgress(false);
        event->SetProfileLoaded(false);
    }
    UpdateProfileList();
    RaisePropertyChanged("Modified");
}

void ScheduledEventsViewModel::SetProfileSummary(const QString& value) {
    if (value == profileSummary_) {
        return;
    }
    profileSummary_ = value;
    RaisePropertyChanged("ProfileSummary");
}

void ScheduledEventsViewModel::SetModified(bool value) {
    if (value == modified_) {
        return;
    }
    modified_ = value;
    RaisePropertyChanged("Modified");
}

// Stored through the module controller at once. It is a setting and not part of the event list, so
// Modified is left alone.
void ScheduledEventsViewModel::SetOverride(bool value) {
    if (value == override_) {
        return;
    }
    override_ = value;
    RaisePropertyChanged("Override");
    if (moduleController_) {
        moduleController_->Set(OverrideSetting, value);
    }
}

QStringList ScheduledEventsViewModel::ActiveSources() const {
    QStringList sources;
    if (moduleController_) {
        for (const auto& name : moduleController_->ActiveSources()) {
            sources.push_back(QString::fromStdString(name));
        }
    }
    return sources;
}

// The name changes only when the row exists and has a controller. UpdateSources later judges by
// the name, not by the index.
void ScheduledEventsViewModel::SetSelectedSourceIndex(int value) {
    if (value == selectedSourceIndex_) {
        return;
    }
    selectedSourceIndex_ = value;
    const QStringList sources = ActiveSources();
    if (value >= 0 && value < sources.size() && Controller(sources[value].toStdString())) {
        selectedSourceName_ = sources[value];
        RaisePropertyNames("SelectedSourceIndex SelectedSourceName");
    }
}

// --- editing ---

void ScheduledEventsViewModel::AddEvent() {
    // At 12:00 the new event runs from 12:05 to 12:10. Its title is empty, so the editor's Save
    // button refuses the list until a title has been entered.
    const auto start = Now().Add(TimeSpan::FromMinutes(5));
    const auto end = Now().Add(TimeSpan::FromMinutes(10));
    if (!start || !end) {
        return;
    }
    events_.push_back(std::make_shared<ScheduledEventModel>(
        std::string(), *start, *end, TimeSpan::FromMinutes(5), 0, TimeSpan(), 0,
        StartEventTypes::RecordingAudio, EndEventTypes::RecordingEnd, std::string(Scheduler::kNoProfile),
        std::string(PrimarySourceName), false, false));
    emit EventsChanged();
    // Set after the signal, so that a handler of EventsChanged cannot leave another row selected.
    selectedEventIndex_ = static_cast<int>(events_.size()) - 1;
    LoadProfiles();
    UpdateEventList();
    UpdateProfileList();
    modified_ = true;
    scheduler_.EnableTimer();
    RaisePropertyNames("SelectedEventIndex Modified");
}

void ScheduledEventsViewModel::DeleteEvent() {
    if (!IsRow(selectedEventIndex_)) {
        return;
    }
    // A copy of the pointer, so that the record is still there after erase() for the checks below.
    const auto removed = events_[static_cast<size_t>(selectedEventIndex_)];
    events_.erase(events_.begin() + selectedEventIndex_);
    emit EventsChanged();
    // The selection stays on the same row number, which now holds the next event. After the last
    // row it steps back: with three events, deleting row 2 selects row 1, and deleting a sole
    // event gives -1.
    if (selectedEventIndex_ >= static_cast<int>(events_.size())) {
        selectedEventIndex_ = static_cast<int>(events_.size()) - 1;
    }
    // A deleted event that was under way would otherwise record until the disk is full.
    if (removed->InProgress()) {
        scheduler_.CutShort(removed->Running() && Scheduler::KnownEnd(*removed), removed->RecordingId());
    }
    UpdateEventList();
    modified_ = true;
    scheduler_.EnableTimer();
    RaisePropertyNames("SelectedEventIndex Modified");
}

// Looks at the stored title and not at the list text, which would read "Unnamed Event" for an
// empty one.
bool ScheduledEventsViewModel::CheckForEmptyEntries() const {
    for (const auto& event : events_) {
        if (!event->Title() || event->Title()->empty()) {
            return true;
        }
    }
    return false;
}

// True means that no two events overlap. Starting j at i + 1 tests a pair once and keeps an event
// from being compared with itself.
bool ScheduledEventsViewModel::CheckAllEvents() const {
    for (size_t i = 0; i < events_.size(); ++i) {
        for (size_t j = i + 1; j < events_.size(); ++j) {
            if (CheckCollision(*events_[i], *events_[j])) {
                return false;
            }
        }
    }
    return true;
}

// The end does not belong to the event: 10:00 to 11:00 and 11:00 to 12:00 do not clash, while
// 10:00 to 11:01 and 11:00 to 12:00 do.
bool ScheduledEventsViewModel::CheckCollision(const ScheduledEventModel& first,
                                              const ScheduledEventModel& second) {
    return first.StartDateTime().Ticks() < second.EndDateTime().Ticks() &&
           second.StartDateTime().Ticks() < first.EndDateTime().Ticks();
}

void ScheduledEventsViewModel::LoadEvents() {
    if (!ProfilesModule()) {
        return;
    }
    LoadProfiles();
    // Reading the file again (discarding edits) leaves every event idle: what was under way is
    // ended below unless a read event takes it over at the next tick.
    bool wasUnderWay = false;
    bool stopRecording = false;
    uint64_t recordingId = 0;
    // This has to be collected before the list is cleared, because the events that are read come
    // back idle and without a recording id.
    for (const auto& event : events_) {
        wasUnderWay = wasUnderWay || event->InProgress();
        if (event->Running() && Scheduler::KnownEnd(*event)) {
            stopRecording = true;
            recordingId = event->RecordingId();
        }
    }
    events_.clear();
    emit EventsChanged();
    const QString path = FilePath();
    if (!path.isEmpty()) {
        auto result = events_file::Load(path);
        if (result.status == events_file::LoadResult::Status::Unreadable) {
            Report(profiles_file::SetAsideUnreadable(
                path, result.error, QStringLiteral("the list of timed recordings"),
                QStringLiteral("the timed recordings are"), unreadableFileInPlace_));
        } else {
            unreadableFileInPlace_ = false;
            if (result.document) {
                // Kept so that SaveEvents writes the same version number back.
                version_ = result.document->Version;
                for (auto& event : result.document->StoredEvents) {
                    events_.push_back(std::move(event));
                }
                emit EventsChanged();
            }
        }
    }
    if (wasUnderWay) {
        const DateTime now = Now();
        // One event that would be armed now is enough to leave the scheduler's work alone.
        // Otherwise the work under way is cut short, with a recording stopped only if a running
        // event was found above.
        const bool takenOver = std::any_of(events_.begin(), events_.end(), [&](const auto& event) {
            return scheduler_.ArmedAgainAt(*event, now);
        });
        if (!takenOver) {
            scheduler_.CutShort(stopRecording, recordingId);
        }
    }
    scheduler_.EnableTimer();
    selectedEventIndex_ = events_.empty() ? -1 : 0;
    RaisePropertyChanged("SelectedEventIndex");
    UpdateEventList();
    modified_ = false;
    RaisePropertyChanged("Modified");
}

bool ScheduledEventsViewModel::SaveEvents() {
    const QString path = FilePath();
    if (path.isEmpty()) {
        return false;
    }
    // An unreadable file is moved aside before anything is written in its place. If that fails,
    // the save stops here, and the old file and the unsaved edits both stay.
    if (unreadableFileInPlace_) {
        QString asideError;
        const auto aside = profiles_file::SetAside(path, asideError);
        if (!aside) {
            Report(QStringLiteral(
                       "The timed recordings were not saved: %1 could not be read and still cannot be "
                       "moved aside (%2).")
                       .arg(path, asideError));
            return false;
        }
        unreadableFileInPlace_ = false;
    }
    std::string text;
    try {
        // The whole text is made before the file is touched, so a value that cannot be written
        // leaves the file on disk as it was.
        text = JsonEventModel::ToJson({version_, events_});
    } catch (const SettingsJsonError& e) {
        Report(
            QStringLiteral("The timed recordings could not be saved: %1.").arg(QString::fromUtf8(e.what())));
        return false;
    }
    const QString error = profiles_file::Save(path, text);
    if (!error.isEmpty()) {
        Report(QStringLiteral("The timed recordings could not be saved to\n%1:\n%2.\n\nThe changes are kept; "
                              "Save Changes tries again.")
                   .arg(path, error));
        return false;
    }
    // Reached only after a successful write. The failure paths return earlier and leave modified_
    // as it was, so that a later save, from the button or the destructor, can try again.
    modified_ = false;
    RaisePropertyChanged("Modified");
    return true;
}

void ScheduledEventsViewModel::ResetEvents() {
    LoadEvents();
    modified_ = false;
    RaisePropertyChanged("Modified");
}

// Row 0 is the "no profile" entry, so row 1 is the first real profile. The filter depends on the
// selected event, so callers that move the selection do that first. The profiles are shared with
// the Profiles module, not copied.
void ScheduledEventsViewModel::LoadProfiles() {
    ProfilesViewModel* module = ProfilesModule();
    if (!module) {
        return;
    }
    profiles_.clear();
    auto none = std::make_shared<ProfilesModel>();
    none->SetName(std::string(Scheduler::kNoProfile));
    profiles_.push_back(std::move(none));
    const ScheduledEventModel* event = Selected();
    const bool iqOnly = event && event->StartEvent() == StartEventTypes::RecordingIQ;
    for (const auto& profile : module->Profiles()) {
        if (profile && (!iqOnly || IqDeviceType(profile->Type()))) {
            profiles_.push_back(profile);
        }
    }
    RaisePropertyChanged("ProfilesList");
}

// Finds the event's profile by name; if two share a name, the first is shown. A name that is not
// in the list, because the profile is gone or filtered out, shows row 0 with no summary, while the
// event keeps its name. The members are set directly, since SetSelectedProfileIndex would write
// the row's profile into the event.
void ScheduledEventsViewModel::UpdateProfileList() {
    const ScheduledEventModel* event = Selected();
    if (!event) {
        return;
    }
    int found = -1;
    const auto& name = event->ProfileName();
    if (name && !name->empty() && *name != Scheduler::kNoProfile && profiles_.size() > 1) {
        for (size_t i = 0; i < profiles_.size(); ++i) {
            if (profiles_[i]->Name() == name) {
                found = static_cast<int>(i);
                break;
            }
        }
    }
    if (found >= 0) {
        selectedProfileIndex_ = found;
        profileSummary_ = ProfileApplier::GenerateSummary(profiles_[static_cast<size_t>(found)].get());
    } else {
        selectedProfileIndex_ = 0;
        profileSummary_.clear();
    }
    RaisePropertyNames("SelectedProfileIndex ProfileSummary");
}

// Copies the selected event into the fields without using their setters, which would treat the
// refresh as an edit and mark the list as modified. With no selection the fields keep their last
// values, and EventSelected tells the view about it.
void ScheduledEventsViewModel::UpdateEventList() {
    if (const ScheduledEventModel* event = Selected()) {
        titleField_ = ToQString(event->Title());
        eventStartDay_ = event->StartDateTime().DayNumber();
        eventStartTime_ = event->StartDateTime().TimeOfDayTicks();
        // Whole minutes only: a stored 00:07:30 shows as 7, and the event keeps its 30 seconds
        // until the duration is edited.
        eventDuration_ = static_cast<double>(event->Duration().TotalMinutes());
        startEventTypeIndex_ = static_cast<int>(event->StartEvent());
        endEventTypeIndex_ = static_cast<int>(event->EndEvent());
        UpdateProfileList();
        RaisePropertyNames(
            "TitleField EventStartDate EventStartTime EventDuration StartEventTypeIndex EndEventTypeIndex");
    }
    RaisePropertyChanged("EventSelected");
}

// The chosen source is kept while it still has a controller. Once it has gone, the first active
// source takes its place, provided that one has a controller.
void ScheduledEventsViewModel::UpdateSources() {
    if (moduleController_ && !Controller(selectedSourceName_.toStdString())) {
        const auto sources = moduleController_->ActiveSources();
        if (!sources.empty() && Controller(sources.front())) {
            selectedSourceName_ = QString::fromStdString(sources.front());
            selectedSourceIndex_ = 0;
            RaisePropertyNames("SelectedSourceIndex SelectedSourceName");
        }
    }
    RaisePropertyChanged("ActiveSources");
}

QStringList ScheduledEventsViewModel::ClashingEvents() const {
    // Short lines: the message box does not wrap, and a long line widened it past the screen.
    QStringList lines;
    const auto name = [](const ScheduledEventModel& e) {
        const auto& title = e.TitleList();
        return QStringLiteral("\"%1\"").arg(title ? QString::fromStdString(*title) : QString());
    };
    // Cutting at 16 characters drops the seconds: "2025-03-01T10:00:00" becomes "2025-03-01
    // 10:00". An end on the same day loses its date too, giving "2025-03-01 10:00 to 11:00".
    const auto span = [](const ScheduledEventModel& e) {
        const QString start = QString::fromStdString(e.StartDateTime().ToIso()).left(16).replace(u'T', u' ');
        const QString end = QString::fromStdString(e.EndDateTime().ToIso()).left(16).replace(u'T', u' ');
        return start + QStringLiteral(" to ") + (start.left(10) == end.left(10) ? end.mid(11) : end);
    };
    for (size_t i = 0; i < events_.size(); ++i) {
        for (size_t j = i + 1; j < events_.size(); ++j) {
            if (!CheckCollision(*events_[i], *events_[j])) {
                continue;
            }
            // Outranks decides which of the two records its whole time; that one is called `later`
            // below. `first` is the one that gives way, whichever of them starts earlier.
            const bool laterIsJ = scheduler_.Outranks(static_cast<int>(j), static_cast<int>(i));
            const auto& first = laterIsJ ? *events_[i] : *events_[j];
            const auto& later = laterIsJ ? *events_[j] : *events_[i];
            // Suppose the event that gives way is A, from 10:00 to 12:00. Against B from 11:00 to
            // 11:30 it records until B starts and again after it ends. Against 10:00 to 11:00 it
            // records from when B ends, and against 09:00 to 13:00 it is not recorded.
            const bool startsFirst = first.StartDateTime().Ticks() < later.StartDateTime().Ticks();
            const bool outlasts = first.EndDateTime().Ticks() > later.EndDateTime().Ticks();
            QString outcome;
            if (startsFirst) {
                outcome = QStringLiteral("%1 records until %2 starts%3.")
                              .arg(name(first), name(later),
                                   outlasts ? QStringLiteral(", and again after it ends") : QString());
            } else {
                outcome = outlasts
                              ? QStringLiteral("%1 records from when %2 ends.").arg(name(first), name(later))
                              : QStringLiteral("%1 is not recorded.").arg(name(first));
            }
            // Both values go into one arg() call, so a title that contains "%2" is shown as typed
            // and not filled in. A pair takes three lines and a blank one, and the last blank line
            // is removed after the loops.
            lines << QStringLiteral("%1 (%2)").arg(name(first), span(first))
                  << QStringLiteral("and %1 (%2):").arg(name(later), span(later))
                  << QStringLiteral("%1 records its whole time; %2").arg(name(later), outcome) << QString();
        }
    }
    if (!lines.isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// --- IModule ---

void ScheduledEventsViewModel::OnModuleControllerEvent(const IModuleControllerEvent& ev) {
    switch (ev.Type()) {
        case IModuleControllerEvent::EventType::VrxAdded:
        case IModuleControllerEvent::EventType::VrxRemoved:
        case IModuleControllerEvent::EventType::SourceChanged:
            UpdateSources();
            break;
        case IModuleControllerEvent::EventType::SourceReady:
            scheduler_.OnSourceReady();
            break;
        default:
            break;
    }
}

// Only the end of a stream concerns the scheduler; other types and actions pass by.
void ScheduledEventsViewModel::OnModuleScheduledEvent(const ModuleScheduledEvent& ev) {
    if (ev.Type() == ModuleScheduledEvent::EventType::Stream &&
        ev.Action() == ModuleScheduledEvent::EventAction::End) {
        scheduler_.OnStopStream();
    }
}

void ScheduledEventsViewModel::OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier,
                                                         const std::string& displayName,
                                                         const std::string& propertyName) {
    if (propertyName != "Started" || !moduleController_) {
        return;
    }
    IRadioDeviceController* controller = Controller(displayName);
    if (!controller) {
        return;
    }
    // A virtual receiver runs while its device does.
    if (controller->VrxId() != VrxIdentifier::None) {
        // Looks for the entry of the device itself: the same device id and no virtual receiver id.
        // If there is none, the state of the receiver that reported the change is used.
        for (const auto& name : moduleController_->ActiveSources()) {
            IRadioDeviceController* candidate = Controller(name);
            if (candidate && candidate->VrxId() == VrxIdentifier::None &&
                candidate->DeviceId() == controller->DeviceId()) {
                controller = candidate;
                break;
            }
        }
    }
    started_ = controller->Started();
    RaisePropertyChanged("Started");
}

void ScheduledEventsViewModel::SetModuleController(IModuleController* value) {
    if (value == moduleController_) {
        return;
    }
    // The old controller has to let go of this object before the pointer is replaced, since
    // afterwards nothing here could reach it to unregister.
    if (moduleController_) {
        moduleController_->UnregisterMenu(this);
        moduleController_->Unregister(this);
    }
    moduleController_ = value;
    UpdateModuleController();
}

// The order matters: LoadEvents needs the path and the Profiles module, and returns without
// reading if that module is missing. registered_ is what allows the destructor to save, so it is
// false while there is no controller.
void ScheduledEventsViewModel::UpdateModuleController() {
    if (!moduleController_) {
        registered_ = false;
        return;
    }
    moduleController_->Register(this);
    moduleController_->RegisterMenu(this, MenuHeader);
    pathName_ = QString::fromStdString(moduleController_->GetSettingsPath());
    override_ = moduleController_->Get(OverrideSetting, true);
    // Null if there is no such module or it is of another type.
    profilesViewModel_ = dynamic_cast<ProfilesViewModel*>(moduleController_->GetModuleByName("Profiles"));
    if (IRadioDeviceController* primary = Controller(PrimarySourceName)) {
        started_ = primary->Started();
    }
    registered_ = true;
    LoadEvents();
}

// May be null, so callers test the result before they use it.
IRadioDeviceController* ScheduledEventsViewModel::Controller(const std::string& name) const {
    return moduleController_ ? (*moduleController_)[name] : nullptr;
}

ProfilesViewModel* ScheduledEventsViewModel::ProfilesModule() {
    return profilesViewModel_;
}

// A reporter, when one is set, takes the message and no box is shown.
void ScheduledEventsViewModel::Report(const QString& message) {
    if (reporter_) {
        reporter_(message);
        return;
    }
    // From the event loop: a problem found while the layout is built would otherwise open its
    // window before the main window, which then covers it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [message] {
            (void)MessageBox::Show(nullptr, QStringLiteral("Timed Recordings"), message,
                                   MessageBoxButtons::Ok, MessageBoxIcon::Warning);
        },
        Qt::QueuedConnection);
}

// --- the editor window ---

void ScheduledEventsViewModel::Execute(Completion done) {
    // One editor at a time: a call while it is open does nothing but complete. `done` gets a null
    // result at once if no window opens, and otherwise when the window has closed.
    QWindow* owner = DialogService::MainWindow();
    if (!owner || editor_) {
        if (done) {
            done(nullptr);
        }
        return;
    }
    LoadProfiles();
    UpdateProfileList();
    auto* editor = new ScheduledEventsEditor(this);
    auto dialog = DialogService::Show(
        QUrl(QStringLiteral("qrc:/qt/qml/Veltrix/ScheduledEvents/Views/ScheduledEventsView.qml")), editor,
        owner);
    if (!dialog.window) {
        if (done) {
            done(nullptr);
        }
        return;
    }
    editor_ = dialog.window.data();
    QWindow* window = dialog.window.data();
    // The window is the context, so the connection ends with it and the lambda cannot run on a
    // deleted window.
    QObject::connect(editor, &ScheduledEventsEditor::CloseApproved, window, [window] {
        window->setProperty("closeApproved", true);
        window->close();
    });
    dialog.closed.then(this, [done](const QVariant&) {
        if (done) {
            done(nullptr);
        }
    });
}

QWindow* ScheduledEventsViewModel::EditorWindow() const {
    return editor_.data();
}

void ScheduledEventsEditor::SetBusy(bool value) {
    if (value != busy_) {
        busy_ = value;
        emit BusyChanged();
    }
}

// Checks in order: an empty title refuses the save, a clash asks first, and a list without either
// is saved straight away. The message box does not block, so busy_ keeps a second click from
// opening another while one is up.
void ScheduledEventsEditor::SaveButton() {
    if (!model_ || busy_) {
        return;
    }
    if (model_->CheckForEmptyEntries()) {
        SetBusy(true);
        MessageBox::Show(
            nullptr, QStringLiteral("Empty Event Fields"),
            QStringLiteral("At least one event field is empty. All event entries must be complete "
                           "before saving."),
            MessageBoxButtons::Ok, MessageBoxIcon::Error)
            .then(this, [this](MessageBoxResult) { SetBusy(false); })
            .onFailed(this, [this] { SetBusy(false); });
        return;
    }
    if (model_->CheckAllEvents()) {
        model_->SaveEvents();
        return;
    }
    SetBusy(true);
    MessageBox::Show(
        nullptr, QStringLiteral("Event Clash!"),
        QStringLiteral("Two or more events clash. Do you want to continue to save the event list?\n\n") +
            model_->ClashingEvents().join(u'\n'),
        MessageBoxButtons::YesNo, MessageBoxIcon::Warning)
        .then(this,
              [this](MessageBoxResult result) {
                  SetBusy(false);
                  // The model is tested again because the answer arrives later, when it may have
                  // gone.
                  if (result == MessageBoxResult::Yes && model_) {
                      model_->SaveEvents();
                  }
              })
        .onFailed(this, [this] { SetBusy(false); });
}

// Without unsaved changes the window may close at once. Otherwise the user is asked, and No leaves
// both the window and the edits as they are.
void ScheduledEventsEditor::CloseClick() {
    if (busy_) {
        return;
    }
    if (!model_ || !model_->Modified()) {
        emit CloseApproved();
        return;
    }
    SetBusy(true);
    MessageBox::Show(nullptr, QStringLiteral("Unsaved Changes"),
                     QStringLiteral("Are you sure you want to close the editor and lose any changes?"),
                     MessageBoxButtons::YesNo, MessageBoxIcon::Warning)
        .then(this,
              [this](MessageBoxResult result) {
                  SetBusy(false);
                  if (result == MessageBoxResult::Yes) {
                      if (model_) {
                          // The view model lives on after the window, and its destructor saves
                          // modified events. Without reading the file again here, the edits the
                          // user chose to lose would be written after all.
                          model_->ResetEvents();
                      }
                      emit CloseApproved();
                  }
              })
        .onFailed(this, [this] { SetBusy(false); });
}
