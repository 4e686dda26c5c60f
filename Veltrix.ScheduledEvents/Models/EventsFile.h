#pragma once

#include <QString>
#include <optional>

#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"

// Reading events.json. Writing and setting an unreadable file aside are the module files' shared
// routines (profiles_file::Save, profiles_file::SetAside). Nothing here shows anything.
namespace events_file {

struct LoadResult {
    enum class Status { Missing, Loaded, Unreadable };
    Status status = Status::Missing;
    // None also for a file holding `null`.
    std::optional<JsonEventModel> document;
    QString error;
};

LoadResult Load(const QString& path);

}  // namespace events_file
