/*
 * Forwards the views' calls to the shared converter instances, wrapping plain numbers and variants
 * in the types those take, and keeps no state of its own.
 */
#include "PaneConverters.h"

#include "Veltrix/Converters/DemodulatorToBandwidthIncrementConverter.h"
#include "Veltrix/Converters/SpectrumViewHeightConverter.h"

using Veltrix::Converters::DemodulatorToBandwidthIncrementConverter;
using Veltrix::Converters::GridLength;
using Veltrix::Converters::SpectrumViewHeightConverter;
using Veltrix::Converters::Value;

double PaneConverters::spectrumRowHeight(double storedHeight, double available, double splitter) const {
    return SpectrumViewHeightConverter::Instance.RowHeight(storedHeight, available, splitter);
}

double PaneConverters::storedSpectrumHeight(double rowHeight) const {
    return SpectrumViewHeightConverter::Instance.ConvertBack({rowHeight, GridLength::Unit::Pixel});
}

int PaneConverters::bandwidthIncrement(const QVariant& demodulator) const {
    // ok stays false for an invalid variant and is false after a failed toInt, so both reach the
    // converter as an empty Value and not as demodulator 0.
    bool ok = false;
    const int value = demodulator.isValid() ? demodulator.toInt(&ok) : 0;
    return DemodulatorToBandwidthIncrementConverter::Instance.Convert(ok ? Value{value} : Value{});
}
