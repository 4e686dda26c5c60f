/*
 * Reads profile text as UTF-8 and saves it or moves it aside, with all file access going through
 * JsonFileStore under one size limit. A file is read and its byte-order mark resolved; if the
 * caller cannot use it, SetAsideUnreadable moves it away and words the message for the user.
 */
#include "Veltrix.Profiles/Models/ProfilesFile.h"

#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>

#include "Veltrix.Shared/JsonFileStore.h"

namespace profiles_file {

std::optional<QByteArray> DecodeText(const QByteArray& bytes, QString& error) {
    const auto bomEncoding = QStringConverter::encodingForData(bytes);
    if (!bomEncoding || *bomEncoding == QStringConverter::Utf8) {
        // Without a mark the text is UTF-8; the JSON reader checks its bytes.
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        // The three mark bytes are cut off so the JSON reader starts at the first character.
        return marked ? bytes.mid(3) : bytes;
    }
    // Stateless treats the bytes as the complete text, so UTF-16 ending in half a character is an
    // error rather than input still to come.
    QStringDecoder decoder(*bomEncoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("the text does not match its byte-order mark");
        return std::nullopt;
    }
    QString body = text;
    // A mark that survives decoding would otherwise stand before the JSON.
    if (body.startsWith(QChar(0xFEFF))) {
        body.remove(0, 1);
    }
    return body.toUtf8();
}

std::optional<QByteArray> ReadText(const QString& path, LoadStatus& status, QString& error) {
    const auto read = JsonFileStore(path.toStdString(), MaxFileBytes).Read();
    switch (read.status) {
        case JsonFileStore::ReadStatus::Missing:
            status = LoadStatus::Missing;
            return std::nullopt;
        case JsonFileStore::ReadStatus::Unreadable:
            status = LoadStatus::Unreadable;
            error = QString::fromStdString(read.Reason(MaxFileBytes));
            return std::nullopt;
        case JsonFileStore::ReadStatus::Read:
            break;
    }
    // Set before decoding so that a failure there reports Unreadable. It stays so on success too:
    // the caller goes by the returned text and sets the final status itself.
    status = LoadStatus::Unreadable;
    return DecodeText(QByteArray(read.bytes.data(), static_cast<qsizetype>(read.bytes.size())), error);
}

QString Save(const QString& path, const std::string& text) {
    return QString::fromStdString(JsonFileStore(path.toStdString(), MaxFileBytes).Write(text));
}

std::optional<QString> SetAside(const QString& path, QString& error) {
    std::string reason;
    const auto aside = JsonFileStore(path.toStdString(), MaxFileBytes).SetAside(reason);
    if (!aside) {
        error = QString::fromStdString(reason);
        return std::nullopt;
    }
    return QString::fromStdString(*aside);
}

// The caller learns through leftInPlace that the old file still occupies the path and must not be
// overwritten.
QString SetAsideUnreadable(const QString& path, const QString& reason, const QString& startsEmpty,
                           const QString& notSaved, bool& leftInPlace) {
    QString asideError;
    const auto aside = SetAside(path, asideError);
    leftInPlace = !aside;
    if (aside) {
        // All values go into one arg call, so a "%2" inside a path is not taken for a placeholder.
        return QStringLiteral("%1\ncould not be read (%2).\n\nIt has been kept as %3, and %4 starts empty.")
            .arg(path, reason, QFileInfo(*aside).fileName(), startsEmpty);
    }
    // The notSaved text has to bring its own verb, since "not saved" follows it directly.
    return QStringLiteral(
               "%1 could not be read (%2) and could not be moved aside (%3). It is left as it is; %4 "
               "not saved until it is moved or removed.")
        .arg(path, reason, asideError, notSaved);
}

}  // namespace profiles_file
