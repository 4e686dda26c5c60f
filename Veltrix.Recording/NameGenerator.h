#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

#include "Veltrix.Module/ModuleRecordingEvent.h"

using RecordingType = ModuleRecordingEvent::RecordingType;

// The names of recording files. The IQ player reads the date and the time back as the third and
// fourth "_" fields and the FILE source the frequency from the fifth, so the pattern binds.
class NameGenerator {
public:
    // Longest name part kept from a timed recording's title.
    static constexpr int MaxNameLength = 64;

    static RecordingType IndexToType(int index);
    static QString TypeToString(RecordingType type);
    // "Veltrix_<type>_<yyyyMMdd>_<HHmmss>_<frequency>HZ[_<name>].wav"; the name is made safe for a
    // file name first.
    static QString GenerateName(uint64_t frequency, const QDateTime& time, const QString& typeName,
                                const QString& name);
    // A title as a part of a file name: no path separators, no control characters, no "." or ".."
    // of its own, at most MaxNameLength characters. Empty when nothing is left.
    static QString SafeNamePart(const QString& name);
};
