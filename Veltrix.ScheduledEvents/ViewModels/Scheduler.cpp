#include "Veltrix.ScheduledEvents/ViewModels/Scheduler.h"

#include <algorithm>
#include <utility>

#include "Veltrix.Module/IModuleController.h"
#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix/Controllers/IRadioDeviceController.h"

namespace {

bool IsNoProfile(const settings_json::Text& name) {
    // An absent name (null in the file) means no profile as "None" does.
    return !name || *name == Scheduler::kNoProfile;
}

// Whether `now` lies in [from, until); an end that has no date-time (out of range) covers nothing.
bool Covers(const std::optional<DateTime>& from, const std::optional<DateTime>& until, const DateTime& now) {
    return from && until && from->Ticks() <= now.Ticks() && now.Ticks() < until->Ticks();
}

std::optional<DateTime> ArmFrom(const ScheduledEventModel& e) {
    return e.StartDateTime().Add(TimeSpan(-Scheduler::ProfileTimeDifference.Ticks()));
}

std::optional<DateTime> ArmUntil(const ScheduledEventModel& e) {
    return e.EndDateTime().Add(TimeSpan(-Scheduler::ProfileTimeDifference.Ticks()));
}

}  // namespace

Scheduler::Scheduler(Inputs inputs) : in_(std::move(inputs)) {
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { OnTimerElapsed(); });
    timer_.start();
}

Scheduler::~Scheduler() {
    timer_.stop();
}

void Scheduler::OnTimerElapsed() {
    if (in_.events.empty()) {
        return;
    }
    const DateTime now = in_.now();
    // While the user runs a source that timed recordings may not take over, nothing new is armed or
    // started; an event already running still ends, or it would record until the disk is full.
    const bool blocked = TicksBlocked();
    for (size_t i = 0; i < in_.events.size(); ++i) {
        const auto event = in_.events[i];
        const int index = static_cast<int>(i);
        if (!blocked && Covers(ArmFrom(*event), ArmUntil(*event), now) && !event->ProfileLoaded() &&
            !event->InProgress() && sourceReady_ && !OutrankedByOneUnderWay(index)) {
            StopAnyCurrentRecordings();
            StandDownArmedBelow(index);
            event->SetInProgress(true);
            event->SetRecordingId(0);
            if (!in_.started) {
                startAuto_ = true;
            }
            SetProfile(index);
            event->SetProfileLoaded(true);
        }
        if (!blocked && Covers(event->StartDateTime(), event->EndDateTime(), now) && event->InProgress() &&
            event->ProfileLoaded()) {
            event->SetProfileLoaded(false);
            if (!StartEvent(index)) {
                // Not recorded yet (the user's own recording runs): it stays armed and asks again
                // at the next tick, so it takes over once that recording stops.
                event->SetProfileLoaded(true);
            }
        }
        if (event->InProgress() && now.Ticks() >= event->EndDateTime().Ticks()) {
            StopEvent(index);
            event->SetInProgress(false);
            if (startAuto_ && !TakenOverAt(now)) {
                PostStopStream();
                startAuto_ = false;
            }
        }
    }
}

bool Scheduler::Outranks(int first, int second) const {
    const auto a = in_.events[static_cast<size_t>(first)]->StartDateTime().Ticks();
    const auto b = in_.events[static_cast<size_t>(second)]->StartDateTime().Ticks();
    return a > b || (a == b && first > second);
}

bool Scheduler::OutrankedByOneUnderWay(int index) const {
    for (size_t j = 0; j < in_.events.size(); ++j) {
        const int other = static_cast<int>(j);
        if (other != index && in_.events[j]->InProgress() && Outranks(other, index)) {
            return true;
        }
    }
    return false;
}

void Scheduler::StandDownArmedBelow(int index) {
    // Two events armed together would both start, and the one the recorder refused would end the
    // other's recording: the one that starts later (the later in the list on a tie) goes ahead,
    // the other waits, idle, until it is no longer under way.
    for (size_t j = 0; j < in_.events.size(); ++j) {
        const int other = static_cast<int>(j);
        if (other != index && in_.events[j]->Armed() && Outranks(index, other)) {
            in_.events[j]->SetInProgress(false);
            in_.events[j]->SetProfileLoaded(false);
        }
    }
}

bool Scheduler::TakenOverAt(const DateTime& now) const {
    // Another event under way, or one whose time is still open (cut short by the one ending now):
    // the device the scheduler started keeps running for it.
    return std::any_of(in_.events.begin(), in_.events.end(),
                       [&](const auto& other) { return other->InProgress() || ArmedAgainAt(*other, now); });
}

void Scheduler::StopAnyCurrentRecordings() {
    for (size_t j = 0; j < in_.events.size(); ++j) {
        const auto event = in_.events[j];
        if (event->Running()) {
            StopEvent(static_cast<int>(j));
            event->SetInProgress(false);
        }
    }
}

void Scheduler::SetProfile(int index) {
    ProfilesViewModel* profiles = in_.profiles;
    if (!profiles || !IsRow(index)) {
        return;
    }
    const auto event = in_.events[static_cast<size_t>(index)];
    if (IsNoProfile(event->ProfileName())) {
        if (!in_.started) {
            IRadioDeviceController* controller = Controller(in_.selectedSourceName.toStdString());
            if (controller && controller->SelectedDeviceIndex() >= 0) {
                controller->StartUnattended(controller->SelectedDeviceIndex());
            }
        }
        event->SetProfileLoaded(true);
        return;
    }
    if (const auto profile = profiles->FindProfile(*event->ProfileName())) {
        profiles->Applier().ApplyProfileSettings(profile);
    }
}

bool Scheduler::StartEvent(int index) {
    if (!IsRow(index) || !in_.moduleController) {
        return true;
    }
    auto& event = *in_.events[static_cast<size_t>(index)];
    ModuleRecordingEvent::RecordingType type{};
    switch (event.StartEvent()) {
        case StartEventTypes::RecordingAudio:
            type = ModuleRecordingEvent::RecordingType::Audio;
            break;
        case StartEventTypes::RecordingIQ:
            type = ModuleRecordingEvent::RecordingType::IQ;
            break;
        default:
            return true;
    }
    event.SetRecordingId(++lastRecordingId_);
    const ModuleRecordingEvent start(type, event.Source().value_or(std::string()),
                                     event.Title().value_or(std::string()), event.RecordingId());
    in_.moduleController->PostScheduledEvent(start);
    if (start.Refused()) {
        event.SetRecordingId(0);
        return false;
    }
    return true;
}

void Scheduler::StopEvent(int index) {
    if (!IsRow(index) || !in_.moduleController) {
        return;
    }
    const auto& event = *in_.events[static_cast<size_t>(index)];
    switch (event.EndEvent()) {
        case EndEventTypes::RecordingEnd:
            PostStopRecording(event.RecordingId());
            break;
        case EndEventTypes::CloseApplication:
            // The recording is closed first, so that its file is complete before the program goes.
            PostStopRecording(event.RecordingId());
            if (in_.started) {
                StopSelectedSource();
            }
            in_.moduleController->OnRequestToClose().Raise();
            break;
        default:
            break;
    }
}

bool Scheduler::TicksBlocked() const {
    return !in_.override && in_.started && !startAuto_;
}

bool Scheduler::ArmedAgainAt(const ScheduledEventModel& event, const DateTime& now) const {
    return sourceReady_ && !TicksBlocked() && Covers(ArmFrom(event), ArmUntil(event), now);
}

bool Scheduler::KnownEnd(const ScheduledEventModel& event) {
    return event.EndEvent() == EndEventTypes::RecordingEnd ||
           event.EndEvent() == EndEventTypes::CloseApplication;
}

void Scheduler::CutShort(bool stopRecording, uint64_t recordingId) {
    // Editing or deleting an event stops its recording, and never closes the program.
    if (stopRecording) {
        PostStopRecording(recordingId);
    }
    if (!startAuto_) {
        return;
    }
    for (const auto& other : in_.events) {
        if (other->InProgress()) {
            return;
        }
    }
    PostStopStream();
    startAuto_ = false;
}

void Scheduler::PostStopRecording(uint64_t recordingId) {
    if (in_.moduleController) {
        in_.moduleController->PostScheduledEvent(ModuleScheduledEvent(
            ModuleScheduledEvent::EventType::Recording, ModuleScheduledEvent::EventAction::End, recordingId));
    }
}

void Scheduler::PostStopStream() {
    if (in_.moduleController) {
        in_.moduleController->PostScheduledEvent(ModuleScheduledEvent(
            ModuleScheduledEvent::EventType::Stream, ModuleScheduledEvent::EventAction::End));
    }
}

void Scheduler::StopSelectedSource() {
    if (IRadioDeviceController* controller = Controller(in_.selectedSourceName.toStdString())) {
        controller->Stop();
    }
}

void Scheduler::EnableTimer() {
    if (in_.events.empty()) {
        timer_.stop();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void Scheduler::OnStopStream() {
    // A device already stopped (by a close-application end) is left alone.
    IRadioDeviceController* controller = Controller(in_.selectedSourceName.toStdString());
    if (controller && controller->Started()) {
        controller->Stop();
    }
}

IRadioDeviceController* Scheduler::Controller(const std::string& name) const {
    return in_.moduleController ? (*in_.moduleController)[name] : nullptr;
}
