#pragma once

#include <cstddef>
#include <cstdint>

// Float samples to the wire's little-endian integers: each value is scaled, truncated toward
// zero and saturated to the integer range (NaN gives 0). Values inside the range come out as
// plain truncation would give them; full scale and beyond clip instead of wrapping.

// n values to 2n bytes of 16-bit little-endian integers.
void ConvertToLe16(const float* in, uint8_t* out, size_t n, float scale);
// n values to n bytes of 8-bit two's complement integers.
void ConvertToS8(const float* in, uint8_t* out, size_t n, float scale);

// The scalar reference of one value.
int16_t SaturateToInt16(float x, float scale);
int8_t SaturateToInt8(float x, float scale);
