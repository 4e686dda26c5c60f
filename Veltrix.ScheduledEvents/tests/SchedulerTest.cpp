// The scheduler on a time line of its own: the test's clock moves, each tick's requests to the
// Recording pane, the device and the program are compared with what the time calls for.
#include <gtest/gtest.h>

#include <functional>

#include "SchedulerTestSupport.h"

namespace scheduler_test {

using namespace scheduled_events_test;

// One tick of a time line. `before` runs with the clock already at `at`, and what it logs is
// dropped when the tick begins, so a `before` that wants its own effects checked has to compare
// the log itself.
struct Step {
    DateTime at;
    // Compared as a whole list: a missing entry, an extra one or a different order fails the step.
    Log expected;
    // Done before the tick (an edit, a notification, the user starting the device).
    std::function<void(ModuleFixture&)> before = {};
};

// One row of the table: the stored events, the state the program starts in and the ticks that
// follow. Steps run in the order given, and the state left by one is the starting point of the
// next.
struct TimeLine {
    const char* name;
    // A function and not a list, since the events are shared pointers to editable objects: each
    // call builds new ones, so no run can see another's edits.
    std::function<EventList()> events;
    std::vector<Step> steps;
    // The device runs before the first tick, started by the user.
    bool userStarted = false;
    // False for a row that posts the notification from one of its own steps, to show that the
    // ticks before it do nothing.
    bool sourceReadyFirst = true;
};

const Log kNothing = {};
// The order is part of the expectation: the recording ends first, then the stream, and the device
// last.
const Log kStopAndStopDevice = {"stop recording", "stop stream", "stop device"};

// Plays one row against a fixture of its own. The file is written and the user's device set
// running before Start, so the model finds both when it is connected.
void RunTimeLine(const TimeLine& line) {
    SCOPED_TRACE(line.name);
    ModuleFixture f;
    f.StoreEvents(line.events());
    if (line.userStarted) {
        // Sets the state directly instead of calling Start, because a device the user started must
        // not look like one the scheduler asked for.
        f.Primary().SetStarted(true);
    }
    ScheduledEventsViewModel& model = f.Start();
    // Stops a row whose events failed to load; without it the steps that expect nothing would pass
    // on an empty list. ASSERT leaves this function only, so the next row still runs.
    ASSERT_EQ(model.Events().size(), line.events().size());
    if (line.sourceReadyFirst) {
        f.SourceReady();
    }
    for (const auto& step : line.steps) {
        SCOPED_TRACE(step.at.ToIso());
        if (step.before) {
            // An edit is judged against the clock at the moment it is made, so the time has to
            // move before the action and not just inside TickAt.
            f.now = step.at;
            step.before(f);
        }
        // EXPECT lets the later ticks of the row run after a mismatch, which shows how far the
        // time line has shifted.
        EXPECT_EQ(f.TickAt(step.at), step.expected);
    }
}

// Each row states what one course of the clock must produce. The times sit on both sides of a
// border where one matters, such as 9:59:54 and 9:59:55 for arming.
TEST(Scheduler, RunsEachTimeLineAsTheClockGives) {
    const auto news = [] { return EventList{TimedEvent("News", Today(10, 0), 30)}; };
    // In these rows an event can be armed from five seconds before its start until five seconds
    // before its end. For 10:00 to 10:30 that begins at 9:59:55, and 10:29:56 is already too late.
    // Arming starts a device that is not running, and the recording follows once the start time is
    // reached. A program that comes up in the middle, at 10:10:01, therefore gets both entries
    // from a single tick.
    const std::vector<TimeLine> lines = {
        {"armed five seconds ahead, started and ended on the second",
         news,
         {{Today(9, 59, 54), kNothing},
          {Today(9, 59, 55), {"start device 1"}},
          {Today(9, 59, 59), kNothing},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          {Today(10, 29, 59), kNothing},
          {Today(10, 30, 0), kStopAndStopDevice},
          {Today(10, 30, 1), kNothing}}},
        {"program started at 10:10: the first tick after the sources are ready arms and starts",
         news,
         {{Today(10, 10, 0), kNothing},
          {Today(10, 10, 1),
           {"start device 1", "record audio Primary SP \"News\""},
           [](ModuleFixture& f) { f.SourceReady(); }},
          {Today(10, 30, 0), kStopAndStopDevice}},
         false,
         false},
        {"program started at 10:29:56: never armed, started or ended",
         news,
         {{Today(10, 29, 56), kNothing}, {Today(10, 30, 0), kNothing}, {Today(11, 0, 0), kNothing}}},
        {"back to back: arming the second stops the first five seconds before its end",
         [] {
             // The first ends at 11:00, the moment the second starts, so the second is armed at
             // 10:59:55 and the first records five seconds less than its hour. The device keeps
             // running between them: no second start is expected, and it stops at 12:00.
             return EventList{TimedEvent("First", Today(10, 0), 60), TimedEvent("Second", Today(11, 0), 60)};
         },
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"First\""}},
          {Today(10, 59, 55), {"stop recording"}},
          {Today(11, 0, 0), {"record audio Primary SP \"Second\""}},
          {Today(12, 0, 0), kStopAndStopDevice}}},
        {"override off while the user runs the device: nothing new is armed, a running event still ends",
         [] {
             // Later would be armed at 10:39:55, after the override goes off at 10:10, while
             // Running was armed before that. The device belongs to the user, so neither a start
             // nor a stop of it may appear.
             return EventList{TimedEvent("Running", Today(10, 0), 30),
                              TimedEvent("Later", Today(10, 40), 10)};
         },
         {{Today(9, 59, 55), kNothing},
          {Today(10, 0, 0), {"record audio Primary SP \"Running\""}},
          {Today(10, 10, 0), kNothing, [](ModuleFixture& f) { f.model->SetOverride(false); }},
          {Today(10, 30, 0), {"stop recording"}},
          {Today(10, 39, 55), kNothing},
          {Today(10, 40, 0), kNothing},
          {Today(10, 50, 0), kNothing}},
         true},
        {"override on while the user runs the device: the event runs and the device is left running",
         news,
         {{Today(9, 59, 55), kNothing},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          {Today(10, 30, 0), {"stop recording"}}},
         true},
        {"close application: the recording is stopped before the device and the close request",
         [] { return EventList{TimedEvent("Last", Today(10, 0), 30, EndEventTypes::CloseApplication)}; },
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"Last\""}},
          {Today(10, 30, 0), {"stop recording", "stop device", "close program", "stop stream"}},
          {Today(10, 30, 1), kNothing}}},
        {"IQ with an unknown end action: recorded, and only the device stopped at the end",
         [] {
             // The cast makes a value that the end actions tested elsewhere do not use. The
             // expected list has no "stop recording", unlike that of RecordingEnd.
             return EventList{TimedEvent("Odd", Today(10, 0), 30, static_cast<EndEventTypes>(7),
                                         StartEventTypes::RecordingIQ)};
         },
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record IQ Primary SP \"Odd\""}},
          {Today(10, 30, 0), {"stop stream", "stop device"}}}},
        {"an event without dates (tick 0) and one without a profile name: the first is never armed",
         [] {
             // The default-made event stands first in the list, so it also shows that an event
             // that can't be armed does not keep the next one from running. The missing profile
             // name acts like "None": the scheduler starts the device itself.
             return EventList{std::make_shared<ScheduledEventModel>(),
                              TimedEvent("Null profile", Today(10, 0), 30, EndEventTypes::RecordingEnd,
                                         StartEventTypes::RecordingAudio, std::nullopt)};
         },
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"Null profile\""}},
          {Today(10, 30, 0), kStopAndStopDevice}}},
        {"a running event that is deleted is stopped with the device the scheduler started",
         news,
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          {Today(10, 5, 0), kNothing,
           [](ModuleFixture& f) {
               // The log still holds the record entry of the 10:00 tick; clearing it leaves just
               // what the deletion causes.
               f.log.clear();
               f.model->SetSelectedEventIndex(0);
               // The stops are sent within this call and not by the next tick, which has no event
               // left to end.
               f.model->DeleteEvent();
               EXPECT_EQ(f.log, kStopAndStopDevice);
           }},
          {Today(10, 30, 0), kNothing}}},
        {"a running event edited to end before now is stopped; one still covering now runs on",
         [] { return EventList{TimedEvent("News", Today(10, 0), 30)}; },
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          // A new title: idle again, armed and started again (the Recording pane keeps its file).
          {Today(10, 5, 0),
           {"record audio Primary SP \"Renamed\""},
           [](ModuleFixture& f) {
               f.log.clear();
               f.model->SetSelectedEventIndex(0);
               // 10:05 is still inside the event, so the edit sends no stop. The tick of the same
               // second records under the new title, with no second device start because the
               // device is still running.
               f.model->SetTitleField("Renamed");
               EXPECT_EQ(f.log, kNothing);
           }},
          {Today(10, 7, 0), kNothing,
           [](ModuleFixture& f) {
               f.log.clear();
               // Five minutes from 10:00 puts the end at 10:05, two minutes before the clock, so
               // the edit has to end the recording itself.
               f.model->SetEventDuration(5.0);
               EXPECT_EQ(f.log, kStopAndStopDevice);
           }},
          {Today(10, 30, 0), kNothing}}},
        // The next tick would not arm it again (its arming ended five seconds before its end).
        {"a running event edited in its last seconds is stopped at once",
         news,
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          {Today(10, 29, 57), kNothing,
           [](ModuleFixture& f) {
               f.log.clear();
               f.model->SetSelectedEventIndex(0);
               // Three seconds remain, fewer than the five that arming needs. Unlike the edit at
               // 10:05 in the row above, no tick could take the event up again, so the stop comes
               // now.
               f.model->SetTitleField("Renamed");
               EXPECT_EQ(f.log, kStopAndStopDevice);
           }},
          {Today(10, 30, 0), kNothing},
          {Today(10, 31, 0), kNothing}}},
        {"override off while the user runs the device: an edit of the running event stops its recording",
         news,
         {{Today(9, 59, 55), kNothing},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          {Today(10, 10, 0), kNothing,
           [](ModuleFixture& f) {
               f.model->SetOverride(false);
               f.log.clear();
               f.model->SetSelectedEventIndex(0);
               // The time, 10:10, would allow arming, but with the override off a device run by
               // the user blocks it. The edited event can't be resumed, so its recording ends and
               // the user's device is left alone.
               f.model->SetTitleField("Renamed");
               EXPECT_EQ(f.log, Log{"stop recording"});
           }},
          {Today(10, 30, 0), kNothing}},
         true},
        {"reading the file again while an event runs: it runs on while the file holds it, else it is stopped",
         news,
         {{Today(9, 59, 55), {"start device 1"}},
          {Today(10, 0, 0), {"record audio Primary SP \"News\""}},
          // Armed and started again at once; the Recording pane keeps its file.
          {Today(10, 5, 0),
           {"record audio Primary SP \"News\""},
           [](ModuleFixture& f) {
               f.log.clear();
               // The file is as it was before Start, so the event being recorded is found again
               // and nothing is stopped.
               f.model->ResetEvents();
               EXPECT_EQ(f.log, kNothing);
           }},
          {Today(10, 10, 0), kNothing,
           [](ModuleFixture& f) {
               // Empties the file behind the model's back; the model learns of it from the
               // ResetEvents below.
               f.StoreEvents({});
               f.log.clear();
               f.model->ResetEvents();
               EXPECT_EQ(f.log, kStopAndStopDevice);
           }},
          {Today(10, 30, 0), kNothing}}},
    };
    for (const auto& line : lines) {
        RunTimeLine(line);
    }
}

// With a named profile the device is chosen by a request to the controller, and the scheduler
// sends no start of its own.
TEST(Scheduler, ANamedProfileIsAppliedThroughTheProfilesModuleAndTheStartedStateIsFollowed) {
    ModuleFixture f;
    ProfilesModel profile;
    profile.SetName(std::string("Morning"));
    profile.SetType(DeviceType::IqDevice);
    profile.SetDisplayName(std::string("IQ File"));
    f.StoreProfiles({profile});
    f.StoreEvents({TimedEvent("News", Today(10, 0), 30, EndEventTypes::RecordingEnd,
                              StartEventTypes::RecordingAudio, std::string("Morning"))});
    ScheduledEventsViewModel& model = f.Start();
    f.SourceReady();
    AvailableDeviceModel rsp;
    rsp.SetDisplayName(std::string("RSP"));
    rsp.SetDeviceType(1);
    AvailableDeviceModel file;
    // Both devices have type 1, so the display name is what sets them apart. The profile's "IQ
    // File" is the second in the list, hence the request for index 1.
    file.SetDisplayName(std::string("IQ File"));
    file.SetDeviceType(1);
    f.Primary().SetDevices({rsp, file});
    std::vector<int32_t> requested;
    // Subscribed before the tick, because the request is made during it.
    f.host.moduleController.OnRequestChangeDevice().Subscribe(
        [&](int32_t index) { requested.push_back(index); });
    EXPECT_EQ(f.TickAt(Today(9, 59, 55)), kNothing) << "the device is the profile's to start";
    EXPECT_EQ(requested, std::vector<int32_t>{1});
    // True shows that the tick left a profile waiting to be applied. Anything this logs is cleared
    // by the next TickAt.
    EXPECT_TRUE(f.profiles->ApplyPending());
    EXPECT_EQ(f.TickAt(Today(10, 0, 0)), Log{"record audio Primary SP \"News\""});
    // No tick comes between the change and the check: the model follows the receiver's own
    // notification.
    f.Primary().SetStarted(true);
    EXPECT_TRUE(model.Started());
    f.Primary().SetStarted(false);
    EXPECT_FALSE(model.Started());
}

}  // namespace scheduler_test
