/*
 * Turns a stored spectrum height into a row size, and that into pixels for a given column.
 */
#include "Veltrix/Converters/SpectrumViewHeightConverter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Veltrix::Converters {

const SpectrumViewHeightConverter SpectrumViewHeightConverter::Instance;

GridLength SpectrumViewHeightConverter::Convert(double height) const {
    if (std::isnan(height) || std::isinf(height) || height < 0) {
        throw std::invalid_argument("A row's height is never negative, infinite or NaN");
    }
    if (height == 0) {
        return {1, GridLength::Unit::Star};
    }
    return {height, GridLength::Unit::Pixel};
}

// A height that Convert rejects is treated like a stored 0. With 610 available and a splitter of
// 10, a star row gets 600 / 2 = 300; with 200 available it gets 95, raised to 140.
double SpectrumViewHeightConverter::RowHeight(double storedHeight, double available, double splitter) const {
    GridLength row;
    try {
        row = Convert(storedHeight);
    } catch (const std::invalid_argument&) {
        row = {1, GridLength::Unit::Star};
    }
    const double height =
        row.Type == GridLength::Unit::Star ? std::max(0.0, available - splitter) / 2 : row.Value;
    return std::max(MinimumRowHeight, height);
}

}  // namespace Veltrix::Converters
