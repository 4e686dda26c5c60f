#pragma once

#include <cstdint>

// A timed action of the recordings scheduler, sent to every module; each acts on its own kinds.
class ModuleScheduledEvent {
public:
    enum class EventType : int32_t { Recording = 0, Stream = 1 };
    enum class EventAction : int32_t { Start = 0, End = 1 };

    ModuleScheduledEvent() = default;
    ModuleScheduledEvent(EventType type, EventAction action) : type_(type), action_(action) {}
    virtual ~ModuleScheduledEvent() = default;

    EventType Type() const { return type_; }
    EventAction Action() const { return action_; }

private:
    EventType type_ = EventType::Recording;
    EventAction action_ = EventAction::Start;
};
