#pragma once

#include <functional>
#include <stdexcept>

#include "Veltrix/Converters/ConverterTypes.h"

namespace Veltrix::Converters {

// Thicknesses cut down to one side; anything but a thickness gives the toolkit's unset marker.
class ThicknessConverters {
public:
    using OneInput = std::function<Value(const Value&)>;

    static const OneInput Bottom;
    static const OneInput Left;
    static const OneInput Right;
    static const OneInput Top;

    // Converting back is not offered.
    [[noreturn]] static Value ConvertBack(const Value&) { throw std::logic_error("not implemented"); }
};

}  // namespace Veltrix::Converters
