#pragma once

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"

class IModuleController;
class IRadioDeviceController;
class ProfilesViewModel;

// Runs the timed events of the timed-recordings module on a one-second tick. Five seconds before an
// event starts it starts the selected source's device or applies the event's profile (arms it); at
// the start it asks the Recording pane to record; at the end it asks it to stop, or closes the
// program, and stops a device it started itself. The event list and the module's bindable state
// stay the module's: the scheduler reads them through `Inputs` and changes only the events' run-time
// flags. User-interface thread only.
class Scheduler {
public:
    // How long before its start an event is armed, and before its end it stops being armable.
    static constexpr TimeSpan ProfileTimeDifference = TimeSpan::FromSeconds(5);
    // The profile name of an event that applies no profile.
    static constexpr const char* kNoProfile = "None";

    // What the scheduler reads of the module it works for; every reference outlives the scheduler.
    struct Inputs {
        const EventList& events;
        // The started state last reported for a source's device.
        const bool& started;
        // Whether timed recordings may take over a source that the user started.
        const bool& override;
        // The source whose device the scheduler starts and stops.
        const QString& selectedSourceName;
        IModuleController* const& moduleController;
        ProfilesViewModel* const& profiles;
        std::function<DateTime()> now;
    };

    explicit Scheduler(Inputs inputs);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- the tick and its steps ---
    void OnTimerElapsed();
    void StopAnyCurrentRecordings();
    void SetProfile(int index);
    // False when the recording module could not record it now (the user's own recording runs).
    bool StartEvent(int index);
    void StopEvent(int index);

    // --- the timer ---
    // Runs exactly while there are events.
    void EnableTimer();
    void StopTimer() { timer_.stop(); }
    bool TimerActive() const { return timer_.isActive(); }

    // --- what the module hears ---
    // The module controller's sources are ready: from now on events are armed.
    void OnSourceReady() { sourceReady_ = true; }
    // A stop-stream request (its own included): stops the selected source's device.
    void OnStopStream();

    // --- for the editing model ---
    // Whether a tick at `now` would arm `event`, were it idle.
    bool ArmedAgainAt(const ScheduledEventModel& event, const DateTime& now) const;
    // An end action the scheduler carries out (stop recording, close application).
    static bool KnownEnd(const ScheduledEventModel& event);
    // An event taken away from under the scheduler (deleted, edited, or dropped by reading the file
    // again) that no tick takes over: its recording is stopped when `stopRecording`, and a device
    // the scheduler started is stopped once nothing else is under way.
    void CutShort(bool stopRecording, uint64_t recordingId);
    // Of two overlapping events the one that starts later (on a tie, the later in the list) records;
    // the other takes over again when it ends, while its own time lasts.
    bool Outranks(int first, int second) const;

private:
    bool IsRow(int index) const { return index >= 0 && index < static_cast<int>(in_.events.size()); }
    // While the user runs a source that timed recordings may not take over, ticks do nothing.
    bool TicksBlocked() const;
    bool OutrankedByOneUnderWay(int index) const;
    void StandDownArmedBelow(int index);
    bool TakenOverAt(const DateTime& now) const;
    void PostStopRecording(uint64_t recordingId);
    void PostStopStream();
    void StopSelectedSource();
    IRadioDeviceController* Controller(const std::string& name) const;

    Inputs in_;
    QTimer timer_;
    bool sourceReady_ = false;
    bool startAuto_ = false;
    uint64_t lastRecordingId_ = 0;
};
