/*
 * Turns read-out positions into x coordinates and points back into digits; Left and
 * PositionToDigit both add up Width from StartDigit, so they agree on every edge.
 */
#include "DigitsLayout.h"

// Counts the digits to the right: after position 11 come 13, 14 and 15, so it gives 3.
int32_t DigitsLayout::ToDigit(int32_t position) {
    int32_t power = 0;
    for (int32_t p = position + 1; p < DigitCount; ++p) {
        if (!IsSeparator(p)) {
            ++power;
        }
    }
    return power;
}

double DigitsLayout::Width(int32_t position) const {
    if (IsSeparator(position)) {
        return spacerWidth;
    }
    return IsSmall(position) ? smallWidth : bigWidth;
}

double DigitsLayout::CalculateWidth() const {
    return Left(DigitCount);
}

double DigitsLayout::Left(int32_t position) const {
    double x = 0;
    for (int32_t p = StartDigit; p < position && p < DigitCount; ++p) {
        x += Width(p);
    }
    return x;
}

DigitsLayout::Hit DigitsLayout::PositionToDigit(double x, double y) const {
    double left = 0;
    for (int32_t p = StartDigit; p < DigitCount; ++p) {
        const double w = Width(p);
        if (!IsSeparator(p)) {
            const bool small = IsSmall(p);
            const double top = small ? bigHeight - smallHeight : 0;
            const double middle = small ? bigHeight - smallHeight / 2 : bigHeight / 2;
            // Edges are inclusive, so a point on an edge two digits share goes to the left one.
            if (left <= x && x <= left + w && top <= y && y <= bigHeight) {
                return {p, y >= middle ? DigitRegion::LowerHalf : DigitRegion::UpperHalf};
            }
        }
        left += w;
    }
    return {};
}
