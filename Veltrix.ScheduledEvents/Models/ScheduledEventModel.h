#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Veltrix.ScheduledEvents/Models/DateTime.h"
#include "Veltrix.Shared/SettingsJson.h"

// What a timed event records. Values the program does not know survive a load and a save.
enum class StartEventTypes : int32_t { RecordingAudio = 0, RecordingIQ = 1 };
// What a timed event does when it ends.
enum class EndEventTypes : int32_t { RecordingEnd = 0, CloseApplication = 1 };

// One timed recording. Setters store and notify nobody: the editing model announces changes.
class ScheduledEventModel {
public:
    static constexpr const char* UnnamedTitle = "Unnamed Event";

    ScheduledEventModel() = default;
    ScheduledEventModel(settings_json::Text title, DateTime start, DateTime end, TimeSpan duration,
                        uint32_t recurrences, TimeSpan recurrenceInterval, uint32_t recurrenceFrequency,
                        StartEventTypes startEvent, EndEventTypes endEvent, settings_json::Text profileName,
                        settings_json::Text source, bool profileLoaded, bool inProgress);

    // The list text of a title: the title, or "Unnamed Event" for an empty one.
    static settings_json::Text ListText(const settings_json::Text& title);

    const settings_json::Text& Title() const { return title_; }
    // Also sets the list text.
    void SetTitle(settings_json::Text value);
    const settings_json::Text& TitleList() const { return titleList_; }
    DateTime StartDateTime() const { return start_; }
    void SetStartDateTime(DateTime value) { start_ = value; }
    DateTime EndDateTime() const { return end_; }
    void SetEndDateTime(DateTime value) { end_ = value; }
    TimeSpan Duration() const { return duration_; }
    void SetDuration(TimeSpan value) { duration_ = value; }
    uint32_t Recurrences() const { return recurrences_; }
    TimeSpan RecurrenceInterval() const { return recurrenceInterval_; }
    uint32_t RecurrenceFrequency() const { return recurrenceFrequency_; }
    StartEventTypes StartEvent() const { return startEvent_; }
    void SetStartEvent(StartEventTypes value) { startEvent_ = value; }
    EndEventTypes EndEvent() const { return endEvent_; }
    void SetEndEvent(EndEventTypes value) { endEvent_ = value; }
    const settings_json::Text& ProfileName() const { return profileName_; }
    void SetProfileName(settings_json::Text value) { profileName_ = std::move(value); }
    const settings_json::Text& Source() const { return source_; }
    void SetSource(settings_json::Text value) { source_ = std::move(value); }
    bool ProfileLoaded() const { return profileLoaded_; }
    void SetProfileLoaded(bool value) { profileLoaded_ = value; }
    bool InProgress() const { return inProgress_; }
    void SetInProgress(bool value) { inProgress_ = value; }
    // The recording its last start asked for (never stored): its end stops that one and no other.
    uint64_t RecordingId() const { return recordingId_; }
    void SetRecordingId(uint64_t value) { recordingId_ = value; }

    // Armed: device prepared, waiting for the start. Running: the start request has gone out.
    bool Armed() const { return inProgress_ && profileLoaded_; }
    bool Running() const { return inProgress_ && !profileLoaded_; }

    static void Write(settings_json::Writer& w, const ScheduledEventModel& model);
    // Throws SettingsJsonError.
    static ScheduledEventModel Read(const settings_json::Json& j);

private:
    settings_json::Text title_ = std::string();
    settings_json::Text titleList_ = std::string();
    DateTime start_;
    DateTime end_;
    TimeSpan duration_;
    uint32_t recurrences_ = 0;
    TimeSpan recurrenceInterval_;
    uint32_t recurrenceFrequency_ = 0;
    StartEventTypes startEvent_ = StartEventTypes::RecordingAudio;
    EndEventTypes endEvent_ = EndEventTypes::RecordingEnd;
    settings_json::Text profileName_ = std::string();
    settings_json::Text source_ = std::string();
    bool profileLoaded_ = false;
    bool inProgress_ = false;
    uint64_t recordingId_ = 0;
};

using EventList = std::vector<std::shared_ptr<ScheduledEventModel>>;

// The whole of events.json.
struct JsonEventModel {
    int32_t Version = 0;
    EventList StoredEvents;

    static std::string ToJson(const JsonEventModel& document);
    // None for the text `null`. Throws SettingsJsonError for malformed text, a value of the wrong
    // type or range, and a document without a "StoredEvents" list, so no partly read list is used.
    static std::optional<JsonEventModel> FromJson(std::string_view text);
};
