/*
 * Builds the file name of a recording from its type, time, frequency and an optional title, which
 * is first stripped of what could steer the path.
 */
#include "Veltrix.Recording/NameGenerator.h"

RecordingType NameGenerator::IndexToType(int index) {
    return index == 1 ? RecordingType::IQ : RecordingType::Audio;
}

QString NameGenerator::TypeToString(RecordingType type) {
    return type == RecordingType::IQ ? QStringLiteral("IQ") : QStringLiteral("Audio");
}

QString NameGenerator::SafeNamePart(const QString& name) {
    // A title comes from events.json, which anyone can edit: it must not reach another folder.
    QString out;
    for (const QChar c : name) {
        // Replaced, not removed: "../x" becomes "..-x" here and "-x" once the leading dots are
        // gone.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == QChar(0)) {
            out += u'-';
        } else {
            out += c;
        }
    }
    out = out.trimmed();
    while (out.startsWith(u'.')) {
        out.remove(0, 1);
    }
    if (out.size() > MaxNameLength) {
        out.truncate(MaxNameLength);
        // The cut can fall inside a surrogate pair; the lone first half is dropped too, leaving 63
        // units.
        if (out.back().isHighSurrogate()) {
            out.chop(1);
        }
    }
    return out;
}

QString NameGenerator::GenerateName(uint64_t frequency, const QDateTime& time, const QString& typeName,
                                    const QString& name) {
    const QString base = QStringLiteral("Veltrix_%1_%2_%3_%4HZ")
                             .arg(typeName, time.toString(QStringLiteral("yyyyMMdd")),
                                  time.toString(QStringLiteral("HHmmss")), QString::number(frequency));
    // The test is on the cleaned title, so one made only of dots or spaces adds no trailing "_".
    const QString safe = SafeNamePart(name);
    return safe.isEmpty() ? base + QStringLiteral(".wav") : base + u'_' + safe + QStringLiteral(".wav");
}
