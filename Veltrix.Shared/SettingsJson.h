#pragma once

// The JSON forms shared by every settings section the desktop program keeps in the engine's
// store. The writer is our own because the texts are pinned byte for byte (a float keeps the
// shortest digits of its own width, 4000.0f is written 4000); the reader is strict so that a
// hand-edited section fails as a whole instead of half-applying.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

// Raised by the writer (a value that has no JSON form) and by the reader (text that breaks the
// reading rules). A failed read never hands out a partly filled model.
class SettingsJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace settings_json {

using Json = nlohmann::ordered_json;

// Text properties may be absent (written as null), which is not the same as empty.
using Text = std::optional<std::string>;

// The shortest decimal form that reads back to the same value of the value's own width: plain
// digits for ordinary magnitudes, an exponent for very large or small ones. Throws for NaN and
// infinities, which JSON cannot hold.
std::string FormatFloat(float value);
std::string FormatDouble(double value);

// How the writer spells strings. Ascii is the form of the module files (profiles, timed
// events): everything outside printable ASCII, and the characters " & ' + < > `, as an
// upper-case \uXXXX per UTF-16 unit, so the files survive any editor's or tool's encoding.
enum class StringForm { Plain, Ascii };

// Indented writer: two spaces per level, ": " after a name, no final line feed.
class Writer {
public:
    Writer() = default;
    explicit Writer(StringForm form) : form_(form) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);

    void Null();
    void Bool(bool value);
    void Int(int64_t value);
    void UInt(uint64_t value);
    void Float(float value) { Raw(FormatFloat(value)); }
    void Double(double value) { Raw(FormatDouble(value)); }
    void String(std::string_view value);

    std::string Take() { return std::move(text_); }

private:
    void BeforeValue();
    void Raw(std::string_view token);
    void Indent();

    struct Level {
        bool object = false;
        int count = 0;
    };
    std::string text_;
    std::vector<Level> levels_;
    bool afterName_ = false;
    StringForm form_ = StringForm::Plain;
};

// Parses exactly one JSON value: no comments, no trailing commas, at most 64 nested levels.
// Of a member given twice the last value counts.
Json ParseStrict(std::string_view text);

// Escapes only what JSON requires: the quote, the backslash and control characters.
void AppendQuoted(std::string& out, std::string_view text);
// The Ascii string form of a UTF-8 text; a byte that is no valid UTF-8 becomes U+FFFD.
void AppendQuotedAscii(std::string& out, std::string_view text);

[[noreturn]] void Fail(std::string_view what, std::string_view name);

// Value conversions, one specialisation per stored type. Read throws SettingsJsonError; `name`
// only names the member in the message.
template <typename T, typename Enable = void>
struct Value;

template <>
struct Value<bool> {
    static void Write(Writer& w, bool v) { w.Bool(v); }
    static bool Read(const Json& j, std::string_view name) {
        if (!j.is_boolean()) {
            Fail("expected true or false", name);
        }
        return j.get<bool>();
    }
};

template <typename T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Write(Writer& w, T v) {
        if constexpr (std::is_signed_v<T>) {
            w.Int(v);
        } else {
            w.UInt(v);
        }
    }
    static T Read(const Json& j, std::string_view name) {
        if (j.is_number_unsigned()) {
            const auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
                Fail("integer out of range", name);
            }
            return static_cast<T>(v);
        }
        if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0 || static_cast<uint64_t>(v) > std::numeric_limits<T>::max()) {
                    Fail("integer out of range", name);
                }
            } else {
                if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
                    Fail("integer out of range", name);
                }
            }
            return static_cast<T>(v);
        }
        Fail("expected an integer", name);
    }
};

// Enumerations are stored as their number and accept any number of their width.
template <typename T>
struct Value<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Write(Writer& w, T v) { Value<U>::Write(w, static_cast<U>(v)); }
    static T Read(const Json& j, std::string_view name) { return static_cast<T>(Value<U>::Read(j, name)); }
};

template <>
struct Value<double> {
    static void Write(Writer& w, double v) { w.Double(v); }
    static double Read(const Json& j, std::string_view name) {
        if (!j.is_number()) {
            Fail("expected a number", name);
        }
        const double v = j.get<double>();
        if (!std::isfinite(v)) {
            Fail("number out of range", name);
        }
        return v;
    }
};

template <>
struct Value<float> {
    static void Write(Writer& w, float v) { w.Float(v); }
    static float Read(const Json& j, std::string_view name) {
        const double v = Value<double>::Read(j, name);
        const float f = static_cast<float>(v);
        if (!std::isfinite(f)) {
            Fail("number out of range for a 32-bit float", name);
        }
        return f;
    }
};

template <>
struct Value<Text> {
    static void Write(Writer& w, const Text& v) {
        if (v) {
            w.String(*v);
        } else {
            w.Null();
        }
    }
    static Text Read(const Json& j, std::string_view name) {
        if (j.is_null()) {
            return std::nullopt;
        }
        if (!j.is_string()) {
            Fail("expected a string", name);
        }
        return j.get<std::string>();
    }
};

// A list that may be absent; its elements use their own conversion.
template <typename E>
struct Value<std::optional<std::vector<E>>> {
    static void Write(Writer& w, const std::optional<std::vector<E>>& v) {
        if (!v) {
            w.Null();
            return;
        }
        w.BeginArray();
        for (const auto& e : *v) {
            Value<E>::Write(w, e);
        }
        w.EndArray();
    }
    static std::optional<std::vector<E>> Read(const Json& j, std::string_view name) {
        if (j.is_null()) {
            return std::nullopt;
        }
        if (!j.is_array()) {
            Fail("expected an array", name);
        }
        std::vector<E> out;
        out.reserve(j.size());
        for (const auto& e : j) {
            out.push_back(Value<E>::Read(e, name));
        }
        return out;
    }
};

// The object check every model reader starts with; null has been handled by the caller.
const Json& RequireObject(const Json& j, std::string_view name);

}  // namespace settings_json

// Declares one stored property: a getter named like the property, a setter Set<Name>, and the
// member with its default. Types that share a name with their property (Demodulator) must be
// written qualified (::Demodulator) so the name keeps one meaning inside the class.
#define VELTRIX_PROPERTY_DECLARE(Type, Name, Default) \
public:                                               \
    const Type& Name() const {                        \
        return Name##_;                               \
    }                                                 \
    void Set##Name(Type value) {                      \
        Name##_ = std::move(value);                   \
    }                                                 \
                                                      \
private:                                              \
    Type Name##_ = Default;

#define VELTRIX_PROPERTY_RESET(Type, Name, Default) Name##_ = Default;

#define VELTRIX_PROPERTY_WRITE(Type, Name, Default) \
    w.Key(#Name);                                   \
    ::settings_json::Value<Type>::Write(w, model.Name##_);

#define VELTRIX_PROPERTY_READ(Type, Name, Default)                        \
    if (key == #Name) {                                                   \
        model.Name##_ = ::settings_json::Value<Type>::Read(value, #Name); \
        continue;                                                         \
    }
