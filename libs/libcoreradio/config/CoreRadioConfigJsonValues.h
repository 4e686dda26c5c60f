#pragma once

// Conversions of JSON numbers into the record fields of the settings store. Every conversion is
// defined for every JSON value: a value of the wrong type raises the JSON library's type error,
// and no number is converted in a way the language leaves undefined.

#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace coreradio_config {

using Json = nlohmann::ordered_json;

[[noreturn]] inline void ThrowWrongType(const Json& value, const char* expected) {
    throw Json::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

// The low 16 bits of the value's integer part: numbers are truncated toward zero and wrap
// modulo 65536; true and false read as 1 and 0.
inline uint16_t ReadPort(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_unsigned:
            return static_cast<uint16_t>(value.get<uint64_t>() & 0xFFFFu);
        case Json::value_t::number_integer:
            return static_cast<uint16_t>(static_cast<uint64_t>(value.get<int64_t>()) & 0xFFFFu);
        case Json::value_t::number_float: {
            double wrapped = std::fmod(std::trunc(value.get<double>()), 65536.0);
            if (!std::isfinite(wrapped)) {
                return 0;
            }
            if (wrapped < 0) {
                wrapped += 65536.0;
            }
            return static_cast<uint16_t>(static_cast<uint32_t>(wrapped) & 0xFFFFu);
        }
        case Json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        default:
            ThrowWrongType(value, "number");
    }
}

// Any JSON number as an unsigned 64-bit value; negative integers wrap, fractional numbers are
// truncated toward zero, and floating-point values outside the 64-bit range read as 0.
inline uint64_t ReadUnsigned64(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_unsigned:
            return value.get<uint64_t>();
        case Json::value_t::number_integer:
            return static_cast<uint64_t>(value.get<int64_t>());
        case Json::value_t::number_float: {
            double d = std::trunc(value.get<double>());
            if (d >= 0.0 && d < 18446744073709551616.0) {
                return static_cast<uint64_t>(d);
            }
            if (d < 0.0 && d >= -9223372036854775808.0) {
                return static_cast<uint64_t>(static_cast<int64_t>(d));
            }
            return 0;
        }
        default:
            ThrowWrongType(value, "number");
    }
}

inline double ReadDouble(const Json& value) {
    if (!value.is_number()) {
        ThrowWrongType(value, "number");
    }
    return value.get<double>();
}

inline void ReadString(const Json& value, std::string& out) {
    if (!value.is_string()) {
        ThrowWrongType(value, "string");
    }
    out = value.get<std::string>();
}

inline bool ReadBool(const Json& value) {
    if (!value.is_boolean()) {
        ThrowWrongType(value, "boolean");
    }
    return value.get<bool>();
}

}  // namespace coreradio_config
