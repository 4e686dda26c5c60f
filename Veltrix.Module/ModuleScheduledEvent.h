#pragma once

#include <cstdint>

// A timed action of the recordings scheduler, sent to every module; each acts on its own kinds.
class ModuleScheduledEvent {
public:
    enum class EventType : int32_t { Recording = 0, Stream = 1 };
    enum class EventAction : int32_t { Start = 0, End = 1 };

    ModuleScheduledEvent() = default;
    ModuleScheduledEvent(EventType type, EventAction action) : type_(type), action_(action) {}
    // A recording's start or end of one timed recording: the end stops only the recording that
    // start began (a recording the user started, or another event's, goes on).
    ModuleScheduledEvent(EventType type, EventAction action, uint64_t recordingId)
        : type_(type), action_(action), recordingId_(recordingId) {}
    virtual ~ModuleScheduledEvent() = default;

    EventType Type() const { return type_; }
    EventAction Action() const { return action_; }
    uint64_t RecordingId() const { return recordingId_; }

private:
    EventType type_ = EventType::Recording;
    EventAction action_ = EventAction::Start;
    uint64_t recordingId_ = 0;
};
