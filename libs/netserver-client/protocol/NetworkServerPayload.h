#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

// Field encodings shared by every payload: big-endian 32-bit words, 64-bit values as two words
// with the low word first, fixed-point forms and NUL-padded text fields.
namespace NetworkServerPayload {

// Which part of a boolean word counts; each field names its rule.
enum class BoolRule { LowBit, LowByte, Any };

inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(GetU32(p));
}
inline void PutI32(uint8_t* p, int32_t v) {
    PutU32(p, static_cast<uint32_t>(v));
}

inline uint64_t GetU64(const uint8_t* p) {
    return static_cast<uint64_t>(GetU32(p + 4)) << 32 | GetU32(p);
}

inline void PutU64(uint8_t* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline int64_t GetI64(const uint8_t* p) {
    return static_cast<int64_t>(GetU64(p));
}
inline void PutI64(uint8_t* p, int64_t v) {
    PutU64(p, static_cast<uint64_t>(v));
}

inline bool GetBool(const uint8_t* p, BoolRule rule) {
    const uint32_t v = GetU32(p);
    switch (rule) {
        case BoolRule::LowBit:
            return (v & 1u) != 0;
        case BoolRule::LowByte:
            return (v & 0xFFu) != 0;
        case BoolRule::Any:
            break;
    }
    return v != 0;
}

inline void PutBool(uint8_t* p, bool v) {
    PutU32(p, v ? 1u : 0u);
}

// A byte value travels as a whole word of which only the low 8 bits count.
inline uint32_t GetByteValue(const uint8_t* p) {
    return GetU32(p) & 0xFFu;
}
inline void PutByteValue(uint8_t* p, uint32_t v) {
    PutU32(p, v & 0xFFu);
}

// A real value to an integer field, truncated toward zero. Values outside the field's range take
// its nearest end and NaN becomes 0: a value decoded from a peer's bytes (an integer plus its
// thousandths, say) can lie just outside the range, and a plain cast of it is undefined.
template <typename T>
T SaturateTo(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(v);
}

// Q24.8 fixed point.
inline int32_t ToQ24_8(double v) {
    return SaturateTo<int32_t>(std::round(v * 256.0));
}
inline float FromQ24_8(int32_t v) {
    return static_cast<float>(v) / 256.0f;
}
inline float GetQ24_8(const uint8_t* p) {
    return FromQ24_8(GetI32(p));
}
inline void PutQ24_8(uint8_t* p, double v) {
    PutI32(p, ToQ24_8(v));
}

// A real value sent as an integer, truncated toward zero.
inline double GetWhole(const uint8_t* p) {
    return static_cast<double>(GetU32(p));
}
inline void PutWhole(uint8_t* p, double v) {
    PutU32(p, SaturateTo<uint32_t>(v));
}

// Integer part and thousandths, both carrying the value's sign.
inline float GetThousandths(const uint8_t* p) {
    return static_cast<float>(GetI32(p)) + static_cast<float>(GetI32(p + 4)) / 1000.0f;
}

inline void PutThousandths(uint8_t* p, double v) {
    double integral = 0.0;
    const double fraction = std::modf(v, &integral);
    PutI32(p, SaturateTo<int32_t>(integral));
    PutI32(p + 4, SaturateTo<int32_t>(static_cast<float>(fraction) * 1000.0f));
}

// The bytes up to the first NUL or the end of the field.
inline std::string GetText(const uint8_t* p, size_t width) {
    const void* nul = std::memchr(p, 0, width);
    const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : width;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// NUL-padded; a text as long as the field (or longer, cut) has no terminator.
inline void PutText(uint8_t* p, size_t width, std::string_view text) {
    const size_t length = text.size() < width ? text.size() : width;
    std::memcpy(p, text.data(), length);
    std::memset(p + length, 0, width - length);
}

}  // namespace NetworkServerPayload
