#pragma once

#include <QStringList>

// The name lists the grid's converters read, one each for the whole program: the primary
// receiver's demodulator and antenna names as the stored-frequencies model last copied them.
// Replaced as a whole, on the user-interface thread.
namespace stored_frequency_names {
QStringList AvailableDemodulators();
void SetAvailableDemodulators(QStringList names);
QStringList AvailableAntennas();
void SetAvailableAntennas(QStringList names);
}  // namespace stored_frequency_names
