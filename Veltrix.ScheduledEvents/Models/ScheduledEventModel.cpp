/*
 * Converts timed events between memory and the JSON text of events.json. FromJson checks the outer
 * object and hands the list elements to Read, which uses the two helpers for dates and spans;
 * ToJson goes the other way through Write. A bad value ends in settings_json::Fail, whose
 * exception abandons the half-built document, so a caller gets a whole list or none. The run state
 * of an event is not part of the text, so an event that was read starts out idle.
 */
#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"

namespace {

// Fail must not return, because the value is dereferenced after the check. ParseIso supplies the
// reason and `name` tells which field it belongs to.
DateTime ReadDateTime(const settings_json::Json& j, const char* name) {
    if (!j.is_string()) {
        settings_json::Fail("expected a date-time string", name);
    }
    std::string error;
    const auto value = DateTime::ParseIso(j.get_ref<const std::string&>(), error);
    if (!value) {
        settings_json::Fail(error, name);
    }
    return *value;
}

// TimeSpan::Parse gives no reason, so the message states the accepted form instead. "00:05:00"
// reads as 3,000,000,000 ticks.
TimeSpan ReadTimeSpan(const settings_json::Json& j, const char* name) {
    if (!j.is_string()) {
        settings_json::Fail("expected a time span string such as \"00:05:00\"", name);
    }
    const auto value = TimeSpan::Parse(j.get_ref<const std::string&>());
    if (!value) {
        settings_json::Fail("not a time span of the form [d.]hh:mm:ss[.fffffff]", name);
    }
    return *value;
}

}  // namespace

// Start, end and duration are stored as given; nothing here checks that start plus duration equals
// end, so the caller passes values that agree.
ScheduledEventModel::ScheduledEventModel(settings_json::Text title, DateTime start, DateTime end,
                                         TimeSpan duration, uint32_t recurrences, TimeSpan recurrenceInterval,
                                         uint32_t recurrenceFrequency, StartEventTypes startEvent,
                                         EndEventTypes endEvent, settings_json::Text profileName,
                                         settings_json::Text source, bool profileLoaded, bool inProgress)
    : start_(start),
      end_(end),
      duration_(duration),
      recurrences_(recurrences),
      recurrenceInterval_(recurrenceInterval),
      recurrenceFrequency_(recurrenceFrequency),
      startEvent_(startEvent),
      endEvent_(endEvent),
      profileName_(std::move(profileName)),
      source_(std::move(source)),
      profileLoaded_(profileLoaded),
      inProgress_(inProgress) {
    // The title goes through the setter so that the list text is derived from it too.
    SetTitle(std::move(title));
}

// A null title stays null, and only an empty one gets the placeholder. Title() still returns the
// empty string, which is how an unnamed event can be told from one that was really given that
// name.
settings_json::Text ScheduledEventModel::ListText(const settings_json::Text& title) {
    if (!title) {
        return std::nullopt;
    }
    return title->empty() ? std::string(UnnamedTitle) : *title;
}

void ScheduledEventModel::SetTitle(settings_json::Text value) {
    // The list text has to be made first, since the next line moves the value away.
    titleList_ = ListText(value);
    title_ = std::move(value);
}

// The list text is left out because Read derives it again. The two state flags and the recording
// id are left out because they mean something only while the program runs.
void ScheduledEventModel::Write(settings_json::Writer& w, const ScheduledEventModel& m) {
    using settings_json::Text;
    using settings_json::Value;
    w.BeginObject();
    w.Key("Title");
    Value<Text>::Write(w, m.title_);
    w.Key("StartDateTime");
    w.String(m.start_.ToIso());
    w.Key("EndDateTime");
    w.String(m.end_.ToIso());
    w.Key("Duration");
    w.String(m.duration_.ToString());
    w.Key("Recurrences");
    w.UInt(m.recurrences_);
    w.Key("RecurrenceInterval");
    w.String(m.recurrenceInterval_.ToString());
    w.Key("RecurrenceFrequency");
    w.UInt(m.recurrenceFrequency_);
    w.Key("StartEvent");
    // Written as a number, so a value outside the named ones goes back to the file as it came.
    w.Int(static_cast<int32_t>(m.startEvent_));
    w.Key("EndEvent");
    w.Int(static_cast<int32_t>(m.endEvent_));
    w.Key("ProfileName");
    Value<Text>::Write(w, m.profileName_);
    w.Key("Source");
    Value<Text>::Write(w, m.source_);
    w.EndObject();
}

ScheduledEventModel ScheduledEventModel::Read(const settings_json::Json& j) {
    using settings_json::Text;
    using settings_json::Value;
    settings_json::RequireObject(j, "StoredEvents");
    ScheduledEventModel m;
    // Keys may come in any order. An unknown key is skipped, and a missing one leaves the member's
    // default, for example 0001-01-01 00:00:00 for a date.
    for (const auto& [key, value] : j.items()) {
        if (key == "Title") {
            m.title_ = Value<Text>::Read(value, "Title");
        } else if (key == "StartDateTime") {
            m.start_ = ReadDateTime(value, "StartDateTime");
        } else if (key == "EndDateTime") {
            m.end_ = ReadDateTime(value, "EndDateTime");
        } else if (key == "Duration") {
            m.duration_ = ReadTimeSpan(value, "Duration");
        } else if (key == "Recurrences") {
            m.recurrences_ = Value<uint32_t>::Read(value, "Recurrences");
        } else if (key == "RecurrenceInterval") {
            m.recurrenceInterval_ = ReadTimeSpan(value, "RecurrenceInterval");
        } else if (key == "RecurrenceFrequency") {
            m.recurrenceFrequency_ = Value<uint32_t>::Read(value, "RecurrenceFrequency");
        } else if (key == "StartEvent") {
            m.startEvent_ = Value<StartEventTypes>::Read(value, "StartEvent");
        } else if (key == "EndEvent") {
            m.endEvent_ = Value<EndEventTypes>::Read(value, "EndEvent");
        } else if (key == "ProfileName") {
            m.profileName_ = Value<Text>::Read(value, "ProfileName");
        } else if (key == "Source") {
            m.source_ = Value<Text>::Read(value, "Source");
        }
    }
    // Read fills title_ without the setter, so the list text is made here, after the loop, when
    // the title is known whether or not the key was present.
    m.titleList_ = ListText(m.title_);
    m.profileLoaded_ = false;
    m.inProgress_ = false;
    return m;
}

std::string JsonEventModel::ToJson(const JsonEventModel& document) {
    settings_json::Writer w(settings_json::StringForm::Ascii);
    w.BeginObject();
    w.Key("Version");
    w.Int(document.Version);
    w.Key("StoredEvents");
    w.BeginArray();
    for (const auto& event : document.StoredEvents) {
        // An empty pointer is dropped instead of written as `null`, because Read requires an
        // object for an element.
        if (event) {
            ScheduledEventModel::Write(w, *event);
        }
    }
    w.EndArray();
    w.EndObject();
    return w.Take();
}

std::optional<JsonEventModel> JsonEventModel::FromJson(std::string_view text) {
    const auto j = settings_json::ParseStrict(text);
    if (j.is_null()) {
        return std::nullopt;
    }
    settings_json::RequireObject(j, "");
    JsonEventModel document;
    // Tells a missing list from an empty one: {"Version":1,"StoredEvents":[]} loads with no
    // events, while {"Version":1} is refused.
    bool haveEvents = false;
    for (const auto& [key, value] : j.items()) {
        if (key == "Version") {
            document.Version = settings_json::Value<int32_t>::Read(value, "Version");
        } else if (key == "StoredEvents") {
            if (!value.is_array()) {
                settings_json::Fail("expected a list of events", "StoredEvents");
            }
            haveEvents = true;
            document.StoredEvents.clear();
            for (const auto& element : value) {
                document.StoredEvents.push_back(
                    std::make_shared<ScheduledEventModel>(ScheduledEventModel::Read(element)));
            }
        }
    }
    if (!haveEvents) {
        settings_json::Fail("the list of events is missing", "StoredEvents");
    }
    return document;
}
