#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <string>

#include "Veltrix.Shared/ModelEnumerations.h"

// Between a stored entry's demodulator index (AM, USB, LSB, NFM, WFM, CW, SAM = 0..6) and the
// program's demodulator. Values without an index, raw IQ among them, and indexes without a
// demodulator all mean AM, so an odd file still tunes something audible.
class DemodulatorConverters {
public:
    static int32_t DemodulatorToIndex(Demodulator demodulator);
    static Demodulator IndexToDemodulator(int32_t index);
    // Exact names only: "usb" is AM.
    static Demodulator StringToDemodulator(const std::optional<std::string>& name);
    static QString DemodulatorToString(Demodulator demodulator);
};

// The grid's "Demodulator" cell: the name at the stored index in the primary receiver's list of
// demodulator names, or nothing for an index the list does not have.
class IndexToDemodulatorConverter {
public:
    static QStringList AvailableDemodulators();
    static QString Convert(const QVariant& value);
    // The grid edits through its own selectors, never back through this.
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};

// The grid's "Antenna" cell: the name at the stored index, or the index itself while the device
// has not named its antennas.
class IndexToAntennaConverter {
public:
    static QStringList AvailableAntennas();
    static QString Convert(const QVariant& value);
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};
