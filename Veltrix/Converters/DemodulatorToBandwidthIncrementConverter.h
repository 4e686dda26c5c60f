#pragma once

#include "Veltrix/Converters/ConverterTypes.h"

namespace Veltrix::Converters {

// The pane's demodulator -> the step (Hz) of one press of the waterfall's bandwidth buttons:
// WFM 1000, CW 10, anything else (no value included) 100.
class DemodulatorToBandwidthIncrementConverter {
public:
    static const DemodulatorToBandwidthIncrementConverter Instance;

    int Convert(const Value& demodulator) const;
    // Always AM: the pane's binding is one-way.
    int ConvertBack(const Value& increment) const;
};

}  // namespace Veltrix::Converters
