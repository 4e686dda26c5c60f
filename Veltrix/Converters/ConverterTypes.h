#pragma once

#include <variant>

// Plain layout values the converters pass around, in device-independent pixels.
namespace Veltrix::Converters {

struct CornerRadius {
    double TopLeft = 0, TopRight = 0, BottomRight = 0, BottomLeft = 0;
    bool operator==(const CornerRadius&) const = default;
};

struct Thickness {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const Thickness&) const = default;
};

// A row or column size: automatic, a number of pixels, or a weight of the space left over.
struct GridLength {
    enum class Unit { Auto, Pixel, Star };
    double Value = 1;
    Unit Type = Unit::Star;
    bool operator==(const GridLength&) const = default;
};

// What a binding hands a converter: nothing, the toolkit's "unset" marker, or a value.
struct Unset {
    bool operator==(const Unset&) const = default;
};
using Value = std::variant<std::monostate, Unset, double, int, CornerRadius, Thickness, GridLength>;

}  // namespace Veltrix::Converters
