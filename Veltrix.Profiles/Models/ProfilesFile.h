#pragma once

#include <QString>
#include <optional>

#include "Veltrix.Profiles/Models/ProfilesModel.h"

// Reading, writing and setting aside profiles.json. Nothing here shows or logs anything: the
// caller decides what the user is told.
namespace profiles_file {

// Beyond this the file is not the program's own: it is refused before it is read into memory.
inline constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

struct LoadResult {
    enum class Status { Missing, Loaded, Unreadable };
    Status status = Status::Missing;
    // None also for a file holding `null`.
    std::optional<JsonProfileModel> document;
    // Why an unreadable file was refused.
    QString error;
};

// The text of the file after its byte-order mark (UTF-8, UTF-16 or UTF-32, either byte order),
// as UTF-8; none with the reason for a text that does not decode.
std::optional<QByteArray> DecodeText(const QByteArray& bytes, QString& error);

LoadResult Load(const QString& path);

// Replaces the file as a whole or not at all (written beside it, then renamed over it); an
// empty text on success, else the reason.
QString Save(const QString& path, const std::string& text);

// Renames the file to "<name>.unreadable-<yyyyMMdd-HHmmss>" (UTC; "-2", "-3", ... when taken)
// and returns the new path, or none with the reason in error.
std::optional<QString> SetAside(const QString& path, QString& error);

}  // namespace profiles_file
