/*
 * Turns events.json into a document in steps: read the bytes, check the size, decode the text,
 * parse it. A missing file returns at once with the status a new LoadResult starts with. From
 * there on the status is Unreadable until the last step has passed, so the early returns leave it
 * alone.
 */
#include "Veltrix.ScheduledEvents/Models/EventsFile.h"

#include <QFile>

#include "Veltrix.Profiles/Models/ProfilesFile.h"

namespace events_file {

LoadResult Load(const QString& path) {
    LoadResult result;
    QFile file(path);
    if (!file.exists()) {
        return result;
    }
    result.status = LoadResult::Status::Unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // Read one byte past the limit: a larger file is not the program's own.
    const QByteArray bytes = file.read(profiles_file::MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    if (bytes.size() > profiles_file::MaxFileBytes) {
        result.error = QStringLiteral("the file is larger than 16 MiB");
        return result;
    }
    const auto text = profiles_file::DecodeText(bytes, result.error);
    if (!text) {
        return result;
    }
    try {
        // The text `null` gives no document here and still counts as loaded.
        result.document = JsonEventModel::FromJson(std::string_view(text->constData(), text->size()));
    } catch (const SettingsJsonError& e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    result.status = LoadResult::Status::Loaded;
    return result;
}

}  // namespace events_file
