#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Veltrix.Profiles/Models/ProfilesModel.h"
#include "Veltrix.Shared/JsonFileStore.h"

// Reading, writing and setting aside the module files (profiles.json here, events.json for the
// timed recordings) through the program's one file store (JsonFileStore), with the decoding of any
// byte-order mark and the parse into the module's own document on top. Nothing here shows or logs
// anything: the callers show the messages it words.
namespace profiles_file {

// Beyond this the file is not the program's own: it is refused before it is read into memory.
inline constexpr std::uint64_t MaxFileBytes = JsonFileStore::DefaultMaxBytes;

enum class LoadStatus { Missing, Loaded, Unreadable };

// A module file read as a document of its own type (one with a static FromJson).
template <typename Document>
struct DocumentLoadResult {
    using Status = LoadStatus;
    Status status = Status::Missing;
    // None also for a file holding `null`.
    std::optional<Document> document;
    // Why an unreadable file was refused.
    QString error;
};

using LoadResult = DocumentLoadResult<JsonProfileModel>;

// The text of the file after its byte-order mark (UTF-8, UTF-16 or UTF-32, either byte order),
// as UTF-8; none with the reason for a text that does not decode.
std::optional<QByteArray> DecodeText(const QByteArray& bytes, QString& error);

// The file's text as DecodeText gives it, read in full up to MaxFileBytes: none with status
// Missing when there is no file, none with status Unreadable and the reason in error when it
// cannot be read.
std::optional<QByteArray> ReadText(const QString& path, LoadStatus& status, QString& error);

template <typename Document>
DocumentLoadResult<Document> LoadDocument(const QString& path) {
    DocumentLoadResult<Document> result;
    const auto text = ReadText(path, result.status, result.error);
    if (!text) {
        return result;
    }
    try {
        result.document = Document::FromJson(std::string_view(text->constData(), text->size()));
    } catch (const SettingsJsonError& e) {
        result.status = LoadStatus::Unreadable;
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    result.status = LoadStatus::Loaded;
    return result;
}

inline LoadResult Load(const QString& path) {
    return LoadDocument<JsonProfileModel>(path);
}

// Replaces the file as a whole or not at all (JsonFileStore::Write); an empty text on success,
// else the reason.
QString Save(const QString& path, const std::string& text);

// Moves the file aside under its dated name (JsonFileStore::SetAside) and returns the new path, or
// none with the reason in error.
std::optional<QString> SetAside(const QString& path, QString& error);

// A file a load found unreadable (for `reason`), set aside so that the module starts empty
// without writing over the user's copy. `leftInPlace` is set when it could not be moved: saves
// must then move it first. Returns what the user is told, in the words every module file uses:
// `startsEmpty` names what starts empty ("the profile list"), `notSaved` what waits ("profile
// changes are").
QString SetAsideUnreadable(const QString& path, const QString& reason, const QString& startsEmpty,
                           const QString& notSaved, bool& leftInPlace);

}  // namespace profiles_file
