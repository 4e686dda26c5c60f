/*
 * Runs the timed-recordings model inside a module host whose folder, clock and time zone belong to
 * the test. The receiver, the recording module and the close request write to one shared log, so
 * the order of actions across them can be compared as a single list. A test stores its files,
 * calls Start to connect the modules, posts SourceReady and then moves through time with TickAt,
 * which empties the log, runs one timer step and returns what was written. Files meant for the
 * first load have to be stored before Start.
 */
#pragma once

// The timed-recordings module over the module host with a stand-in main receiver and the real
// profiles module: the clock is the test's, what the module posts and asks for is written down.

#include <unistd.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TimeZone.h"
#include "Veltrix.Module/ModuleRecordingEvent.h"
#include "Veltrix.Profiles/ViewModels/ProfilesViewModel.h"
#include "Veltrix.ScheduledEvents/ViewModels/ScheduledEventsViewModel.h"
#include "testing/ModulePaneHost.h"
#include "testing/TempHome.h"

namespace scheduled_events_test {

using Log = std::vector<std::string>;

// The main receiver: a start or a stop is noted and changes its started state, as the real one does.
class Receiver : public module_pane_host::MainReceiver {
public:
    explicit Receiver(Log& log) : log_(log) {}
    void Start(int32_t index) override {
        log_.push_back("start device " + std::to_string(index));
        // Set after the entry is written, so whatever reacts to the new state is logged behind its
        // cause.
        SetStarted(true);
    }
    void Stop() override {
        log_.push_back("stop device");
        SetStarted(false);
    }

private:
    Log& log_;
};

// Notes every scheduled event the modules receive, as the Recording pane would see it.
class RecordingSpy : public IModule {
public:
    explicit RecordingSpy(Log& log) : log_(log) {}
    // The class is tested before the type, so a ModuleRecordingEvent is noted as a start whatever
    // its Type() says. Any other event is a stop, of the recording or of the stream. A start reads
    // like: record audio Primary SP "News".
    void OnModuleScheduledEvent(const ModuleScheduledEvent& ev) override {
        if (const auto* start = dynamic_cast<const ModuleRecordingEvent*>(&ev)) {
            log_.push_back(
                std::string("record ") +
                (start->RecordType() == ModuleRecordingEvent::RecordingType::IQ ? "IQ " : "audio ") +
                start->Source() + " \"" + start->RecordingName() + "\"");
        } else if (ev.Type() == ModuleScheduledEvent::EventType::Recording) {
            log_.push_back("stop recording");
        } else {
            log_.push_back("stop stream");
        }
    }
    // The remaining notifications are ignored, to keep the log to scheduled events and device
    // actions.
    void OnReceiverAudioAvailable(DeviceIdentifier, VrxIdentifier, std::span<const float>, bool) override {}
    void OnDeviceIqAvailable(DeviceIdentifier, std::span<const float>) override {}
    void OnModuleControllerEvent(const IModuleControllerEvent&) override {}
    void OnReceiverPropertyChanged(DeviceIdentifier, VrxIdentifier, const std::string&,
                                   const std::string&) override {}
    void OnGlobalSettingsPropertyChanged(const std::string&) override {}
    void SetModuleController(IModuleController*) override {}
    std::string Name() const override { return "Recording"; }

private:
    Log& log_;
};

inline DateTime At(int y, int mo, int d, int h, int mi, int s, int64_t fraction = 0,
                   DateTimeKind kind = DateTimeKind::Unspecified) {
    // The result is used without a check, so the parts must form a real date and time.
    return *DateTime::FromParts(y, mo, d, h, mi, s, fraction, kind);
}

// 2025-03-01 at hh:mm:ss.
inline DateTime Today(int h, int mi, int s = 0) {
    return At(2025, 3, 1, h, mi, s);
}

// Reads the bytes unchanged, so that two readings can be compared exactly; a file that can't be
// opened gives an empty text.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// End and duration both come from `minutes`, so they agree: 10:00 with 30 ends at 10:30. A test
// that needs them to differ changes the event afterwards.
inline std::shared_ptr<ScheduledEventModel> TimedEvent(const std::string& title, DateTime start, int minutes,
                                                       EndEventTypes end = EndEventTypes::RecordingEnd,
                                                       StartEventTypes type = StartEventTypes::RecordingAudio,
                                                       settings_json::Text profile = std::string("None")) {
    return std::make_shared<ScheduledEventModel>(title, start, *start.Add(TimeSpan::FromMinutes(minutes)),
                                                 TimeSpan::FromMinutes(minutes), 0, TimeSpan(), 0, type, end,
                                                 std::move(profile), std::string("Primary SP"), false, false);
}

class ModuleFixture {
public:
    ModuleFixture() : zone_("XXX-1") {
        // Takes the host's own receiver off the primary name, so that requests to it reach
        // primary_.
        host.moduleController.UnregisterSource(PrimarySourceName);
        host.moduleController.RegisterSource(PrimarySourceName, &primary_);
        host.store.settingsPath = dir.Path().string() + "/";
        // The index that appears in the log as "start device 1".
        primary_.SetSelectedDeviceIndex(1);
        host.moduleController.OnRequestToClose().Subscribe([this] { log.push_back("close program"); });
    }
    // The model goes first, while the profiles module, host and folder still exist, since ending
    // it may save edits. The spy is unregistered by hand because the host does not own it.
    ~ModuleFixture() {
        model.reset();
        profiles.reset();
        host.moduleController.Unregister(&spy_);
    }

    void StoreEvents(const EventList& events, int32_t version = 0) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a model reads it.
        std::ofstream(EventsFile(), std::ios::binary) << JsonEventModel::ToJson({version, events});
    }
    void StoreProfiles(const std::vector<ProfilesModel>& list) {
        JsonProfileModel document;
        for (const auto& p : list) {
            document.StoredProfiles.push_back(std::make_shared<ProfilesModel>(p));
        }
        std::ofstream(dir.Path() / "profiles.json", std::ios::binary) << JsonProfileModel::ToJson(document);
    }
    std::filesystem::path EventsFile() const { return dir.Path() / "events.json"; }

    // Registers the profiles module, the recording stand-in and the timed recordings, in the
    // host's order, with the test's clock.
    ScheduledEventsViewModel& Start() {
        profiles = std::make_unique<ProfilesViewModel>();
        profiles->SetProblemReporter([this](const QString& m) { problems.push_back(m.toStdString()); });
        profiles->SetModuleController(&host.moduleController);
        host.moduleController.Register(&spy_);
        model = std::make_unique<ScheduledEventsViewModel>();
        // Clock and reporter are set before the controller, so that nothing the model does on
        // being connected uses the real time or loses a message.
        model->SetClock([this] { return now; });
        model->SetProblemReporter([this](const QString& m) { problems.push_back(m.toStdString()); });
        model->SetModuleController(&host.moduleController);
        return *model;
    }
    void SourceReady() {
        host.moduleController.PostEvent(IModuleControllerEvent(IModuleControllerEvent::EventType::SourceReady,
                                                               DeviceIdentifier::Primary));
    }
    Receiver& Primary() { return primary_; }

    // Ticks at `at` and returns what happened.
    Log TickAt(DateTime at) {
        now = at;
        // Drops what came before, including entries from an edit made in the same step.
        log.clear();
        model->OnTimerElapsed();
        return log;
    }

    // First member, so the zone is set before the others are built and put back after they are
    // gone.
    TimeZone zone_;
    veltrix::testing::TempDir dir;
    // Declared ahead of the receiver and the spy, which keep references to it.
    Log log;
    std::vector<std::string> problems;

private:
    // Before the host, which unsubscribes from it when it goes.
    Receiver primary_{log};
    RecordingSpy spy_{log};

public:
    module_pane_host::Host host;
    // An hour before the earliest events the tests store, so nothing is due at Start.
    DateTime now = Today(9, 0);
    std::unique_ptr<ProfilesViewModel> profiles;
    std::unique_ptr<ScheduledEventsViewModel> model;
};

}  // namespace scheduled_events_test
