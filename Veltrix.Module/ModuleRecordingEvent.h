#pragma once

#include <string>
#include <utility>

#include "Veltrix.Module/ModuleScheduledEvent.h"

// The start of a timed recording: always (Recording, Start), with what to record and from where.
class ModuleRecordingEvent : public ModuleScheduledEvent {
public:
    enum class RecordingType : int32_t { Audio = 0, IQ = 1 };

    ModuleRecordingEvent(RecordingType recordType, std::string source, std::string recordingName,
                         uint64_t recordingId = 0)
        : ModuleScheduledEvent(EventType::Recording, EventAction::Start, recordingId),
          recordType_(recordType),
          source_(std::move(source)),
          recordingName_(std::move(recordingName)) {}

    RecordingType RecordType() const { return recordType_; }
    // A source name as the host lists it ("Primary SP", "Primary SP-VRX0").
    const std::string& Source() const { return source_; }
    // Added to the recording's file name.
    const std::string& RecordingName() const { return recordingName_; }
    // Told by the recording module, during the post, when it could not record this: a recording
    // the user started runs and is not cut off. The poster tries again later.
    void Refuse() const { refused_ = true; }
    bool Refused() const { return refused_; }

private:
    RecordingType recordType_;
    std::string source_;
    std::string recordingName_;
    mutable bool refused_ = false;
};
