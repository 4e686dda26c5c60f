/*
 * Maps a demodulator to a grid index or name and back, and turns the indexes in grid cells into
 * text. Values 2 to 7 sit one above their indexes, while index 0 serves both AM and whatever has
 * no index, so a value outside that range comes back as AM. The cell converters ask
 * stored_frequency_names for their names on each call.
 */
#include "Veltrix.StoredFrequencies/Converters/DemodulatorConverters.h"

#include <stdexcept>

#include "Veltrix.StoredFrequencies/ViewModels/StoredFrequencyNames.h"

int32_t DemodulatorConverters::DemodulatorToIndex(Demodulator demodulator) {
    const auto value = static_cast<int32_t>(demodulator);
    // USB is 2 and becomes index 1, SAM is 7 and becomes 6; anything else gives 0.
    return value >= 2 && value <= 7 ? value - 1 : 0;
}

Demodulator DemodulatorConverters::IndexToDemodulator(int32_t index) {
    return index >= 1 && index <= 6 ? static_cast<Demodulator>(index + 1) : Demodulator::AM;
}

Demodulator DemodulatorConverters::StringToDemodulator(const std::optional<std::string>& name) {
    static const char* const names[] = {"USB", "LSB", "NFM", "WFM", "CW", "SAM"};
    if (name) {
        for (int i = 0; i < 6; ++i) {
            if (*name == names[i]) {
                // The names stand in the order of their values, so position 0, USB, gives 2;
                // reordering the list would change the result.
                return static_cast<Demodulator>(i + 2);
            }
        }
    }
    return Demodulator::AM;
}

QString DemodulatorConverters::DemodulatorToString(Demodulator demodulator) {
    static const char* const names[] = {"AM", "USB", "LSB", "NFM", "WFM", "CW", "SAM"};
    // DemodulatorToIndex returns 0 to 6 for any input, which keeps the lookup inside the seven
    // names.
    return QString::fromLatin1(names[DemodulatorToIndex(demodulator)]);
}

namespace {

std::optional<int> IntegerOf(const QVariant& value) {
    // Only a variant holding an int counts as an index; the text "3" or a 64-bit 3 does not,
    // though toInt would convert both.
    if (value.typeId() != QMetaType::Int) {
        return std::nullopt;
    }
    return value.toInt();
}

}  // namespace

QStringList IndexToDemodulatorConverter::AvailableDemodulators() {
    return stored_frequency_names::AvailableDemodulators();
}

QString IndexToDemodulatorConverter::Convert(const QVariant& value) {
    const auto index = IntegerOf(value);
    const QStringList names = AvailableDemodulators();
    return index && *index >= 0 && *index < names.size() ? names[*index] : QString();
}

QVariant IndexToDemodulatorConverter::ConvertBack(const QVariant&) {
    throw std::logic_error("IndexToDemodulatorConverter converts one way only");
}

QStringList IndexToAntennaConverter::AvailableAntennas() {
    return stored_frequency_names::AvailableAntennas();
}

QString IndexToAntennaConverter::Convert(const QVariant& value) {
    const auto index = IntegerOf(value);
    const QStringList names = AvailableAntennas();
    if (index && *index >= 0 && *index < names.size()) {
        return names[*index];
    }
    // With an empty name list, index 2 shows as "2"; an invalid variant shows as empty text.
    return value.isValid() ? value.toString() : QString();
}

QVariant IndexToAntennaConverter::ConvertBack(const QVariant&) {
    throw std::logic_error("IndexToAntennaConverter converts one way only");
}
