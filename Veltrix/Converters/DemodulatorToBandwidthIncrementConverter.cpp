/*
 * Maps a demodulator number to a bandwidth step, with 100 as the fallback for whatever has no case
 * of its own.
 */
#include "Veltrix/Converters/DemodulatorToBandwidthIncrementConverter.h"

namespace Veltrix::Converters {
namespace {

constexpr int Am = 1;
constexpr int Wfm = 5;
constexpr int Cw = 6;

}  // namespace

const DemodulatorToBandwidthIncrementConverter DemodulatorToBandwidthIncrementConverter::Instance;

int DemodulatorToBandwidthIncrementConverter::Convert(const Value& demodulator) const {
    // Only the int alternative counts: a double holding 5.0 gives 100, not 1000.
    const int* value = std::get_if<int>(&demodulator);
    if (!value) {
        return 100;
    }
    switch (*value) {
        case Wfm:
            return 1000;
        case Cw:
            return 10;
        default:
            return 100;
    }
}

int DemodulatorToBandwidthIncrementConverter::ConvertBack(const Value&) const {
    return Am;
}

}  // namespace Veltrix::Converters
