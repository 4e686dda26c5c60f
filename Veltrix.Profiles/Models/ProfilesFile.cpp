#include "Veltrix.Profiles/Models/ProfilesFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace profiles_file {

std::optional<QByteArray> DecodeText(const QByteArray& bytes, QString& error) {
    const auto bomEncoding = QStringConverter::encodingForData(bytes);
    if (!bomEncoding || *bomEncoding == QStringConverter::Utf8) {
        // Without a mark the text is UTF-8; the JSON reader checks its bytes.
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        return marked ? bytes.mid(3) : bytes;
    }
    QStringDecoder decoder(*bomEncoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("the text does not match its byte-order mark");
        return std::nullopt;
    }
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) {
        body.remove(0, 1);
    }
    return body.toUtf8();
}

std::optional<QByteArray> ReadText(const QString& path, LoadStatus& status, QString& error) {
    QFile file(path);
    if (!file.exists()) {
        status = LoadStatus::Missing;
        return std::nullopt;
    }
    status = LoadStatus::Unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > MaxFileBytes) {
        error = QStringLiteral("the file is larger than 16 MiB");
        return std::nullopt;
    }
    // Read one byte past the limit, in case the file grew after the size was taken.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes) {
        error = QStringLiteral("the file is larger than 16 MiB");
        return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return std::nullopt;
    }
    return DecodeText(bytes, error);
}

QString Save(const QString& path, const std::string& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

std::optional<QString> SetAside(const QString& path, QString& error) {
    const QString base = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n) {
        target = base + QLatin1Char('-') + QString::number(n);
    }
    QFile file(path);
    if (!file.rename(target)) {
        error = file.errorString();
        return std::nullopt;
    }
    return target;
}

QString SetAsideUnreadable(const QString& path, const QString& reason, const QString& startsEmpty,
                           const QString& notSaved, bool& leftInPlace) {
    QString asideError;
    const auto aside = SetAside(path, asideError);
    leftInPlace = !aside;
    if (aside) {
        return QStringLiteral("%1\ncould not be read (%2).\n\nIt has been kept as %3, and %4 starts empty.")
            .arg(path, reason, QFileInfo(*aside).fileName(), startsEmpty);
    }
    return QStringLiteral(
               "%1 could not be read (%2) and could not be moved aside (%3). It is left as it is; %4 "
               "not saved until it is moved or removed.")
        .arg(path, reason, asideError, notSaved);
}

}  // namespace profiles_file
