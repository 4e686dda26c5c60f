// Timed recordings that overlap, run by the scheduler through the real Recording pane into real
// files: which event records when is read back from the files themselves.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SchedulerTestSupport.h"
#include "Veltrix.Recording/ViewModels/RecordingViewModel.h"
#include "Veltrix.Recording/tests/RecordingTestSupport.h"

namespace clash_test {

using namespace scheduled_events_test;

// One recorded file: the title its name ends with and the sample values it holds, in order, each
// run of equal samples once.
struct Recorded {
    std::string title;
    std::vector<int16_t> levels;
    bool operator==(const Recorded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Recorded& r) {
    out << r.title << ":";
    for (auto level : r.levels) {
        out << " " << level;
    }
    return out;
}

class ClashFixture {
public:
    ClashFixture() : zone_("XXX-1") {
        host.moduleController.UnregisterSource(PrimarySourceName);
        host.moduleController.RegisterSource(PrimarySourceName, &primary);
        host.store.settingsPath = dir.Path().string() + "/";
        primary.SetSelectedDeviceIndex(1);
        primary.SetDeviceTunedFrequency(98500000);
        std::filesystem::create_directories(Folder());
    }
    ~ClashFixture() {
        scheduler.reset();
        recording.reset();
        profiles.reset();
    }

    void Start(const EventList& events) {
        std::ofstream(dir.Path() / "events.json", std::ios::binary) << JsonEventModel::ToJson({0, events});
        profiles = std::make_unique<ProfilesViewModel>();
        profiles->SetProblemReporter([](const QString&) {});
        profiles->SetModuleController(&host.moduleController);
        recording = std::make_unique<RecordingViewModel>();
        recording->SetModuleController(&host.moduleController);
        recording->SetPathName(QString::fromStdString(Folder().string()));
        // Each file then holds only what came while it was recorded.
        recording->SetUseAudioPreroll(false);
        scheduler = std::make_unique<ScheduledEventsViewModel>();
        scheduler->SetClock([this] { return now; });
        scheduler->SetProblemReporter([](const QString&) {});
        scheduler->SetModuleController(&host.moduleController);
        host.moduleController.PostEvent(IModuleControllerEvent(IModuleControllerEvent::EventType::SourceReady,
                                                               DeviceIdentifier::Primary));
    }
    // Ticks at `at`, then hands the Recording pane a block of audio at `level` (of full scale).
    Log TickAndFeed(DateTime at, float level) {
        now = at;
        log.clear();
        scheduler->OnTimerElapsed();
        const std::vector<float> block(960, level);
        recording->OnReceiverAudioAvailable(DeviceIdentifier::Primary, VrxIdentifier::None, block, false);
        NoteNewFiles();
        return log;
    }
    std::filesystem::path Folder() const { return dir.Path() / "recordings"; }

    // One recording runs at a time, so the order in which the files appeared is the order in which
    // they were closed. (Their modification times cannot tell: two files closed within one tick of
    // the file system's clock carry the same time.)
    void NoteNewFiles() {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            if (std::find(seen_.begin(), seen_.end(), entry.path()) == seen_.end()) {
                found.push_back(entry.path());
            }
        }
        // At most one new file between two looks; sorted only to be deterministic if not.
        std::sort(found.begin(), found.end());
        seen_.insert(seen_.end(), found.begin(), found.end());
    }
    // The files in the order they were closed (the writer's counter keeps equal names apart).
    std::vector<Recorded> Files() {
        NoteNewFiles();
        std::vector<Recorded> files;
        for (const auto& path : seen_) {
            Recorded r;
            const std::string name = path.stem().string();
            r.title = name.substr(name.find("HZ") + 2);
            for (int16_t sample : recording_test::ReadWav(path.string()).Samples()) {
                if (r.levels.empty() || r.levels.back() != sample) {
                    r.levels.push_back(sample);
                }
            }
            files.push_back(std::move(r));
        }
        return files;
    }

    TimeZone zone_;
    veltrix::testing::TempDir dir;
    Log log;
    Receiver primary{log};
    module_pane_host::Host host;
    DateTime now = Today(9, 0);
    std::unique_ptr<ProfilesViewModel> profiles;
    std::unique_ptr<RecordingViewModel> recording;
    std::unique_ptr<ScheduledEventsViewModel> scheduler;
    std::vector<std::filesystem::path> seen_;
};

constexpr int16_t kFirst = 8192;    // 0.25 of full scale
constexpr int16_t kSecond = 16384;  // 0.5
constexpr int16_t kAgain = 24576;   // 0.75

TEST(ScheduledClash, TheLaterEventTakesOverAndTheEarlierRecordsAgainWhenItEnds) {
    ClashFixture f;
    // "Second" lies inside "First": it records its own ten minutes, "First" the rest of its time.
    f.Start({TimedEvent("First", Today(10, 0), 30), TimedEvent("Second", Today(10, 10), 10)});
    EXPECT_EQ(f.TickAndFeed(Today(9, 59, 55), 0.1f), Log{"start device 1"});
    f.TickAndFeed(Today(10, 0, 0), 0.25f);
    EXPECT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 9, 55), 0.1f);
    EXPECT_FALSE(f.recording->IsRecording()) << "arming the later event ends the earlier one's file";
    f.TickAndFeed(Today(10, 10, 0), 0.5f);
    f.TickAndFeed(Today(10, 15, 0), 0.5f);
    f.TickAndFeed(Today(10, 19, 55), 0.5f);
    // Its end leaves the device running for the event that takes over.
    EXPECT_EQ(f.TickAndFeed(Today(10, 20, 0), 0.1f), Log{});
    EXPECT_FALSE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 20, 1), 0.75f);
    EXPECT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 25, 0), 0.75f);
    EXPECT_EQ(f.TickAndFeed(Today(10, 30, 0), 0.1f), Log{"stop device"});
    EXPECT_FALSE(f.recording->IsRecording());
    EXPECT_EQ(f.Files(),
              (std::vector<Recorded>{{"_First", {kFirst}}, {"_Second", {kSecond}}, {"_First_2", {kAgain}}}));
}

TEST(ScheduledClash, OfTwoEventsStartingTogetherTheLaterInTheListRecordsFirst) {
    ClashFixture f;
    f.Start({TimedEvent("First", Today(10, 0), 30), TimedEvent("Second", Today(10, 0), 10)});
    f.TickAndFeed(Today(9, 59, 55), 0.1f);
    f.TickAndFeed(Today(10, 0, 0), 0.5f);
    f.TickAndFeed(Today(10, 5, 0), 0.5f);
    // The first one's arming and end used to stop whatever recorded: nothing ends "Second" early.
    f.TickAndFeed(Today(10, 9, 59), 0.5f);
    EXPECT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 10, 0), 0.1f);
    f.TickAndFeed(Today(10, 10, 1), 0.25f);
    f.TickAndFeed(Today(10, 29, 59), 0.25f);
    f.TickAndFeed(Today(10, 30, 0), 0.1f);
    EXPECT_FALSE(f.recording->IsRecording());
    EXPECT_EQ(f.Files(), (std::vector<Recorded>{{"_Second", {kSecond}}, {"_First", {kFirst}}}));
}

TEST(ScheduledClash, TheUsersOwnRecordingIsNeitherCutNorEndedAndTheEventFollowsIt) {
    ClashFixture f;
    f.Start({TimedEvent("Short", Today(10, 0), 2), TimedEvent("News", Today(10, 3), 27)});
    f.primary.Start(1);
    f.recording->ToggleRecording();
    ASSERT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(9, 59, 55), 0.1f);
    f.TickAndFeed(Today(10, 0, 0), 0.1f);
    // The end of an event that never recorded leaves the user's recording alone.
    f.TickAndFeed(Today(10, 2, 0), 0.1f);
    EXPECT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 3, 0), 0.1f);
    f.TickAndFeed(Today(10, 4, 0), 0.1f);
    f.recording->ToggleRecording();
    // "News" has waited for it, and records from the next tick.
    f.TickAndFeed(Today(10, 4, 1), 0.25f);
    EXPECT_TRUE(f.recording->IsRecording());
    f.TickAndFeed(Today(10, 30, 0), 0.1f);
    EXPECT_FALSE(f.recording->IsRecording());
    EXPECT_EQ(f.Files(), (std::vector<Recorded>{{"", {3276}}, {"_News", {kFirst}}}));
}

TEST(ScheduledClash, TheClashWarningNamesTheEventsAndSaysWhichRecordsWhen) {
    ClashFixture f;
    f.Start({TimedEvent("First", Today(10, 0), 30), TimedEvent("Second", Today(10, 10), 10),
             TimedEvent("Later", Today(11, 0), 10)});
    EXPECT_FALSE(f.scheduler->CheckAllEvents());
    EXPECT_EQ(
        f.scheduler->ClashingEvents(),
        (QStringList{"\"First\" (2025-03-01 10:00 to 10:30)", "and \"Second\" (2025-03-01 10:10 to 10:20):",
                     "\"Second\" records its whole time; \"First\" records until \"Second\" starts, and "
                     "again after it ends."}));
    // Starting together: the later in the list records, the other only what is left after it.
    f.scheduler->SetSelectedEventIndex(1);
    f.scheduler->SetEventStartTime(10 * TimeSpan::TicksPerHour);
    EXPECT_EQ(f.scheduler->ClashingEvents().last().toStdString(),
              "\"Second\" records its whole time; \"First\" records from when \"Second\" ends.");
}

}  // namespace clash_test
