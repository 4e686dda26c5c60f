#pragma once

#include "Veltrix/Converters/ConverterTypes.h"

namespace Veltrix::Converters {

// The stored spectrum height <-> the spectrum row's size: exactly 0 is one star (the row shares
// the space left over), anything else that many pixels. A negative, infinite or NaN height is no
// row size: Convert throws std::invalid_argument.
class SpectrumViewHeightConverter {
public:
    static const SpectrumViewHeightConverter Instance;
    // The row never gets lower than this, whatever is stored.
    static constexpr double MinimumRowHeight = 140;

    GridLength Convert(double height) const;
    // The row's value whatever its unit.
    double ConvertBack(const GridLength& row) const { return row.Value; }

    // The row's height in pixels inside a column of `available` pixels that also holds the
    // splitter (`splitter` pixels) and the waterfall's row, which shares a star row's space.
    double RowHeight(double storedHeight, double available, double splitter) const;
};

}  // namespace Veltrix::Converters
