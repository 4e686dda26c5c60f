// The editing model over the real profiles module: adding, the fields written back into the
// event, the profile list per recording type, collisions, and the file kept safe on bad input.
#include <gtest/gtest.h>

#include "SchedulerTestSupport.h"

namespace view_model_test {

using namespace scheduled_events_test;

// A profile with just the three values the tests look at: name, type (which recording types list
// it) and source (copied to the event when chosen).
ProfilesModel Profile(const char* name, DeviceType type, const char* source = "Primary SP") {
    ProfilesModel p;
    p.SetName(std::string(name));
    p.SetType(type);
    p.SetSource(std::string(source));
    return p;
}

// Follows one event from creation to deletion. After each change of start or duration the end has
// to be start plus duration.
TEST(ScheduledEventsModel, AddingAndEditingAnEventKeepsItsTimesInStep) {
    ModuleFixture f;
    ScheduledEventsViewModel& model = f.Start();
    EXPECT_FALSE(model.TimerActive()) << "no events, no ticks";
    // A local time with a fraction of a second, to show that AddEvent carries both over while a
    // later edit of the start drops them.
    f.now = At(2025, 3, 1, 14, 0, 0, 5000000, DateTimeKind::Local);
    model.AddEvent();
    ASSERT_EQ(model.Events().size(), 1u);
    const auto& added = *model.Events()[0];
    // Five minutes after the clock, and the end another five later: 14:00 gives 14:05 to 14:10.
    EXPECT_EQ(added.StartDateTime(), At(2025, 3, 1, 14, 5, 0, 5000000, DateTimeKind::Local));
    EXPECT_EQ(added.EndDateTime(), At(2025, 3, 1, 14, 10, 0, 5000000, DateTimeKind::Local));
    EXPECT_EQ(added.Duration(), TimeSpan::FromMinutes(5));
    EXPECT_EQ(model.EventTitles(), QStringList{"Unnamed Event"});
    EXPECT_EQ(model.SelectedEventIndex(), 0);
    EXPECT_TRUE(model.Modified());
    EXPECT_TRUE(model.TimerActive());
    // True while the title is empty. "Unnamed Event" is only what the list shows; the stored title
    // stays empty, as the check after SetTitleField("") proves.
    EXPECT_TRUE(model.CheckForEmptyEntries());
    EXPECT_EQ(model.EventDuration(), 5.0);
    EXPECT_EQ(model.EventStartDateText(), "2025-03-01");

    model.SetTitleField("News");
    EXPECT_FALSE(model.CheckForEmptyEntries());
    model.SetTitleField("");
    EXPECT_EQ(model.Events()[0]->Title(), std::string());
    EXPECT_EQ(model.EventTitles(), QStringList{"Unnamed Event"});

    // A new start time: start and end lose their offset, the end follows the duration.
    model.SetEventStartTime(15 * TimeSpan::TicksPerHour + 30 * TimeSpan::TicksPerMinute);
    // Equal to a time with no fraction and an unspecified kind; the five minutes of duration then
    // put the end at 15:35.
    EXPECT_EQ(model.Events()[0]->StartDateTime(), At(2025, 3, 1, 15, 30, 0));
    EXPECT_EQ(model.Events()[0]->EndDateTime(), At(2025, 3, 1, 15, 35, 0));
    // Replaces the day and keeps the time of day, 15:30.
    model.SetEventStartDateText("2025-03-04");
    EXPECT_EQ(model.Events()[0]->StartDateTime(), At(2025, 3, 4, 15, 30, 0));
    // The part of a minute is cut off, not rounded: 90.7 becomes 90 and not 91, and 15:30 plus 90
    // minutes is 17:00.
    model.SetEventDuration(90.7);
    EXPECT_EQ(model.Events()[0]->Duration(), TimeSpan::FromMinutes(90));
    EXPECT_EQ(model.Events()[0]->EndDateTime(), At(2025, 3, 4, 17, 0, 0));
    model.SetEndEventTypeIndex(1);
    EXPECT_EQ(model.Events()[0]->EndEvent(), EndEventTypes::CloseApplication);

    // Removing the last event clears the selection and stops the timer, which runs only while
    // there are events to watch.
    model.DeleteEvent();
    EXPECT_EQ(model.SelectedEventIndex(), -1);
    EXPECT_FALSE(model.EventSelected());
    EXPECT_FALSE(model.TimerActive());
}

// The profile list depends on the recording type, so an index has a meaning only within the list
// shown at that moment.
TEST(ScheduledEventsModel, LoadedEventsShowWholeMinutesAndTheirProfilesPerRecordingType) {
    ModuleFixture f;
    f.StoreProfiles({Profile("Iq", DeviceType::IqDevice, "Primary SP-VRX0"),
                     Profile("Net audio", DeviceType::NetworkAudioDevice), Profile("Untyped", DeviceType{}),
                     Profile("Channel", DeviceType::NetworkChannelIqDevice)});
    auto event = TimedEvent("Talk", Today(10, 0), 1);
    // Moves the duration away from the end time on purpose: 90 seconds are 1.5 minutes, and the
    // field shows 1.0.
    event->SetDuration(TimeSpan::FromSeconds(90));
    event->SetProfileName(std::string("Net audio"));
    f.StoreEvents({event}, 4);
    ScheduledEventsViewModel& model = f.Start();
    EXPECT_EQ(model.Version(), 4);
    EXPECT_EQ(model.EventDuration(), 1.0);
    // For audio the four profiles are listed in file order behind "None", which puts "Net audio"
    // at index 2.
    EXPECT_EQ(model.ProfileNames(), (QStringList{"None", "Iq", "Net audio", "Untyped", "Channel"}));
    EXPECT_EQ(model.SelectedProfileIndex(), 2);
    EXPECT_NE(model.ProfileSummary().indexOf("NetworkAudioDevice"), -1)
        << model.ProfileSummary().toStdString();

    // Switches to IQ, where the network audio and the untyped profile drop out. The event's own
    // profile is no longer listed, so the selection shows 0, yet the name stays in the event:
    // looking at another type must not lose it.
    model.SetStartEventTypeIndex(1);
    EXPECT_EQ(model.ProfileNames(), (QStringList{"None", "Iq", "Channel"}));
    EXPECT_EQ(model.SelectedProfileIndex(), 0);
    EXPECT_EQ(model.Events()[0]->ProfileName(), std::string("Net audio")) << "kept until another is chosen";

    // Index 1 of the shorter list is "Iq". Choosing it writes the profile's source into the event
    // too, and going back to "None" restores "Primary SP".
    model.SetSelectedProfileIndex(1);
    EXPECT_EQ(model.Events()[0]->ProfileName(), std::string("Iq"));
    EXPECT_EQ(model.Events()[0]->Source(), std::string("Primary SP-VRX0"));
    model.SetSelectedProfileIndex(0);
    EXPECT_EQ(model.Events()[0]->ProfileName(), std::string("None"));
    EXPECT_EQ(model.Events()[0]->Source(), std::string("Primary SP"));
    EXPECT_TRUE(model.Modified());
}

// An event covers its start but not its end, so one may begin at the very moment another stops.
TEST(ScheduledEventsModel, EventsThatOnlyTouchDoNotCollide) {
    struct Row {
        DateTime firstStart;
        int firstMinutes;
        bool collide;
    };
    const Row rows[] = {
        {Today(10, 0), 30, false},
        {Today(10, 0), 31, true},
        {Today(11, 0), 10, false},
        {Today(10, 59), 1, true},
    };
    // Covers 10:30 to 11:00. Against it, 10:00 plus 30 minutes just touches, plus 31 overlaps by
    // one minute, 11:00 begins at its end, and 10:59 plus 1 lies in its last minute.
    const auto second = TimedEvent("Second", Today(10, 30), 30);
    for (const auto& row : rows) {
        const auto first = TimedEvent("First", row.firstStart, row.firstMinutes);
        EXPECT_EQ(ScheduledEventsViewModel::CheckCollision(*first, *second), row.collide) << row.firstMinutes;
        // The answer must not depend on which of the two is asked about first.
        EXPECT_EQ(ScheduledEventsViewModel::CheckCollision(*second, *first), row.collide);
    }
}

TEST(ScheduledEventsModel, AnUnreadableFileIsKeptAsideUnchangedAndNeverWrittenOver) {
    // Three kinds of damage: a comment in the JSON, a month 13 and a zone offset of 25 hours. The
    // last two are valid JSON with a value that is no date, and must be refused just the same.
    const std::vector<std::string> damaged = {
        "{\"Version\": 1, // hand-edited\n \"StoredEvents\": []}",
        "{\"Version\": 1, \"StoredEvents\": [{\"StartDateTime\": \"2025-13-01T10:00:00\"}]}",
        "{\"Version\": 1, \"StoredEvents\": [{\"StartDateTime\": \"2025-03-01T10:00:00+25:00\"}]}",
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        ModuleFixture f;
        std::ofstream(f.EventsFile(), std::ios::binary) << text;
        {
            ScheduledEventsViewModel& model = f.Start();
            EXPECT_TRUE(model.Events().empty());
            EXPECT_FALSE(model.Modified());
            // Ends the model before the folder is inspected, since that is when edits are saved;
            // an empty list written here would replace the user's events.
            f.model.reset();
        }
        // Exactly one message, so ending the model adds no second one.
        ASSERT_EQ(f.problems.size(), 1u);
        EXPECT_NE(f.problems[0].find("could not be read"), std::string::npos) << f.problems[0];
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(f.dir.Path())) {
            // Matched by its beginning, because the rest of the name is not fixed here.
            if (entry.path().filename().string().starts_with("events.json.unreadable-")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(aside[0]), text);
        EXPECT_FALSE(std::filesystem::exists(f.EventsFile())) << "nothing was saved over it";
    }
}

// Covers the saving done when the model ends: it depends on whether the list was edited, not on
// whether it was loaded.
TEST(ScheduledEventsModel, NullGivesAnEmptyListAndKeepsTheVersionAndOnlyEditsAreSavedAtTheEnd) {
    ModuleFixture f;
    f.StoreEvents({TimedEvent("A", Today(10, 0), 30)}, 6);
    // Taken as bytes before the first run, so even a rewrite with the same events in another
    // layout would show.
    const std::string stored = ReadAll(f.EventsFile());
    f.Start();
    f.model.reset();
    EXPECT_EQ(ReadAll(f.EventsFile()), stored) << "an unchanged list is not written";

    ScheduledEventsViewModel& model = f.Start();
    ASSERT_EQ(model.Events().size(), 1u);
    // Valid JSON without a document. Unlike a damaged file it gives an empty list, and the version
    // stays the 6 of the load before.
    std::ofstream(f.EventsFile(), std::ios::binary) << "null";
    model.ResetEvents();
    EXPECT_TRUE(model.Events().empty());
    EXPECT_EQ(model.SelectedEventIndex(), -1);
    EXPECT_FALSE(model.TimerActive());
    EXPECT_EQ(model.Version(), 6);
    model.AddEvent();
    model.SetTitleField("Kept");
    // No SaveEvents call comes first: ending the model is what writes the new event, with the kept
    // version.
    f.model.reset();
    const auto read = JsonEventModel::FromJson(ReadAll(f.EventsFile()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Version, 6);
    ASSERT_EQ(read->StoredEvents.size(), 1u);
    EXPECT_EQ(read->StoredEvents[0]->Title(), std::string("Kept"));
}

TEST(ScheduledEventsModel, ASaveIntoAReadOnlyFolderShowsTheReasonAndKeepsTheEdits) {
    ModuleFixture f;
    f.StoreEvents({TimedEvent("A", Today(10, 0), 30)});
    const std::string before = ReadAll(f.EventsFile());
    ScheduledEventsViewModel& model = f.Start();
    // Edits the loaded event without selecting it first, as the first event is selected after
    // loading.
    model.SetTitleField("B");
    namespace fs = std::filesystem;
    fs::permissions(f.dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    // Root writes into any folder: the save runs as an ordinary user for the moment.
    const bool dropped = ::geteuid() == 0 && ::seteuid(65534) == 0;
    // The result is only stored here. The user and the folder's rights have to be put back before
    // any check can fail and leave the test.
    const bool saved = model.SaveEvents();
    if (dropped) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    // Needed for the second save below and for the removal of the folder when the fixture ends.
    fs::permissions(f.dir.Path(), fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(model.Modified());
    ASSERT_EQ(f.problems.size(), 1u);
    EXPECT_NE(f.problems[0].find("could not be saved"), std::string::npos) << f.problems[0];
    // The first letter is left out, so the system's text matches in either case.
    EXPECT_NE(f.problems[0].find("ermission denied"), std::string::npos) << f.problems[0];
    // A failed save must leave the old file whole, not cut short or empty.
    EXPECT_EQ(ReadAll(f.EventsFile()), before);
    // The edits are still in the model, so the same call succeeds once the folder can be written,
    // and Modified is cleared then.
    EXPECT_TRUE(model.SaveEvents());
    EXPECT_FALSE(model.Modified());
}

}  // namespace view_model_test
