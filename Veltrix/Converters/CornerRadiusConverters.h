#pragma once

#include <functional>
#include <span>
#include <stdexcept>

#include "Veltrix/Converters/ConverterTypes.h"

namespace Veltrix::Converters {

// Corner radii cut down to some corners. The one-input members keep the named side's corners;
// InnerLeft and InnerRight give the inner radius of a rounded frame whose border has a thickness
// (from the last thickness and the last corner radius among their inputs; anything else is
// ignored).
class CornerRadiusConverters {
public:
    using OneInput = std::function<Value(const Value&)>;
    using ManyInputs = std::function<Value(std::span<const Value>)>;

    static const OneInput Bottom;
    static const ManyInputs InnerLeft;
    static const ManyInputs InnerRight;
    static const OneInput Left;
    static const OneInput Right;
    static const OneInput Top;

    // Converting back is not offered.
    [[noreturn]] static Value ConvertBack(const Value&) { throw std::logic_error("not implemented"); }
};

}  // namespace Veltrix::Converters
