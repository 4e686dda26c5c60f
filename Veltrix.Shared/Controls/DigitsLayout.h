#pragma once

#include <cstdint>

// Where the read-out's ten digits and three separators lie: positions 3..15, separators at 4, 8
// and 12, big digits before 13, small (hertz) digits from 13 on.
class DigitsLayout {
public:
    static constexpr int32_t StartDigit = 3;
    static constexpr int32_t SpacerInterval = 4;
    static constexpr int32_t DigitCount = 16;

    enum class DigitRegion { UpperHalf = 0, LowerHalf = 1 };
    struct Hit {
        int32_t position = 0;
        DigitRegion region = DigitRegion::LowerHalf;
    };

    double bigWidth = 0;
    double bigHeight = 0;
    double smallWidth = 0;
    double smallHeight = 0;
    double spacerWidth = 0;

    static bool IsSeparator(int32_t position) { return position % SpacerInterval == 0; }
    static bool IsSmall(int32_t position) { return position >= 13; }
    // The power of ten a digit position stands for (10^9 at position 3 down to 10^0 at 15).
    static int32_t ToDigit(int32_t position);

    double Width(int32_t position) const;
    double CalculateWidth() const;
    // Left edge of a position.
    double Left(int32_t position) const;
    // The digit cell under a point; position 0 when none.
    Hit PositionToDigit(double x, double y) const;
};
