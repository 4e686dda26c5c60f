/*
 * Converts float samples to integer bytes, with one saturating template behind both widths; the
 * array functions call the single-value ones, so the two always agree.
 */
#include "server/ClientSampleConversion.h"

#include <cmath>

namespace {

// In float the bounds are exact; the comparison form also sends NaN to 0.
template <typename Int>
inline Int Saturate(float x, float scale, float low, float high) {
    const float v = std::trunc(x * scale);
    // Clipping comes before the cast, because casting a float outside the integer's range is
    // undefined in C++.
    if (v >= high) {
        return static_cast<Int>(high);
    }
    if (v <= low) {
        return static_cast<Int>(low);
    }
    return v == v ? static_cast<Int>(v) : Int{0};
}

}  // namespace

int16_t SaturateToInt16(float x, float scale) {
    return Saturate<int16_t>(x, scale, -32768.0f, 32767.0f);
}

int8_t SaturateToInt8(float x, float scale) {
    return Saturate<int8_t>(x, scale, -128.0f, 127.0f);
}

// Writes the low byte first on any host: 0.5 at scale 32768 is 16384, or 0x4000, and goes out as
// 00 40.
void ConvertToLe16(const float* in, uint8_t* out, size_t n, float scale) {
    for (size_t i = 0; i < n; ++i) {
        const auto v = static_cast<uint16_t>(SaturateToInt16(in[i], scale));
        out[2 * i] = static_cast<uint8_t>(v & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void ConvertToS8(const float* in, uint8_t* out, size_t n, float scale) {
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(SaturateToInt8(in[i], scale));
    }
}
