#pragma once

#include <QString>

#include "Veltrix.Profiles/Models/ProfilesFile.h"
#include "Veltrix.ScheduledEvents/Models/ScheduledEventModel.h"

// Reading events.json, as the other module files are read (profiles_file::LoadDocument); writing
// and setting an unreadable file aside are theirs too (profiles_file::Save, profiles_file::SetAside).
// Nothing here shows anything.
namespace events_file {

using LoadResult = profiles_file::DocumentLoadResult<JsonEventModel>;

inline LoadResult Load(const QString& path) {
    return profiles_file::LoadDocument<JsonEventModel>(path);
}

}  // namespace events_file
