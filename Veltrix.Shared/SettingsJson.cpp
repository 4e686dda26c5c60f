/*
 * Builds indented JSON text piece by piece and parses JSON text under strict limits. Writer keeps
 * a stack of open containers with a count of their entries, and from it works out commas, line
 * breaks and indentation. In an object each Key must be followed by its value, and every Begin
 * needs its matching End. Numbers and strings are turned into tokens by the free functions, and
 * unusable input is reported by throwing SettingsJsonError.
 */
#include "Veltrix.Shared/SettingsJson.h"

#include <array>
#include <cstdlib>

namespace settings_json {

namespace {

// Plain digits while the decimal exponent of the shortest form stays within -5..14 (so 4000,
// 10.1, 2000000 and 0.00001 read naturally); an exponent beyond that.
template <typename T>
std::string FormatShortest(T value) {
    if (!std::isfinite(value)) {
        throw SettingsJsonError("a NaN or infinite number has no JSON form");
    }
    if (value == 0) {
        // "-0" would read back as the integer 0 and lose the sign.
        return std::signbit(value) ? "-0.0" : "0";
    }
    std::array<char, 64> buf{};
    // Without a precision, to_chars gives the fewest digits that read back as the same value of
    // type T. The exponent is taken from this form: 4000 becomes "4e+03", so 3, and is then
    // written as "4000", while 1e15 stays "1e+15".
    auto sci = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const std::string_view s(buf.data(), static_cast<size_t>(sci.ptr - buf.data()));
    const auto e = s.find('e');
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    if (exponent >= -5 && exponent <= 14) {
        auto fixed = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
        return std::string(buf.data(), fixed.ptr);
    }
    return std::string(s);
}

}  // namespace

// Kept apart from the double version because the shortest digits depend on the type: 10.1f gives
// "10.1", but widened to double first it would give "10.100000381469727".
std::string FormatFloat(float value) {
    return FormatShortest(value);
}
std::string FormatDouble(double value) {
    return FormatShortest(value);
}

void Writer::Indent() {
    text_ += '\n';
    text_.append(levels_.size() * 2, ' ');
}

// Every value passes through here first. After a key the separator is already written, so only the
// flag is cleared; in an array this adds the comma and the new line; at the top level it adds
// nothing.
void Writer::BeforeValue() {
    if (afterName_) {
        afterName_ = false;
        return;
    }
    if (!levels_.empty()) {
        if (levels_.back().count++ > 0) {
            text_ += ',';
        }
        Indent();
    }
}

void Writer::Raw(std::string_view token) {
    BeforeValue();
    text_ += token;
}

// Needs an open object. The entry is counted here rather than in BeforeValue, so a pair counts
// once.
void Writer::Key(std::string_view name) {
    if (levels_.back().count++ > 0) {
        text_ += ',';
    }
    Indent();
    AppendQuoted(text_, name);
    text_ += ": ";
    afterName_ = true;
}

void Writer::BeginObject() {
    BeforeValue();
    text_ += '{';
    levels_.push_back({true, 0});
}

void Writer::BeginArray() {
    BeforeValue();
    text_ += '[';
    levels_.push_back({false, 0});
}

void Writer::EndObject() {
    // The level is popped before indenting, so the closing brace lines up with the line that
    // opened it. An object without entries stays "{}" on one line.
    const bool any = levels_.back().count > 0;
    levels_.pop_back();
    if (any) {
        Indent();
    }
    text_ += '}';
}

void Writer::EndArray() {
    const bool any = levels_.back().count > 0;
    levels_.pop_back();
    if (any) {
        Indent();
    }
    text_ += ']';
}

void Writer::Null() {
    Raw("null");
}
void Writer::Bool(bool value) {
    Raw(value ? "true" : "false");
}

void Writer::Int(int64_t value) {
    // The longest 64-bit values, signed or unsigned, take 20 characters, so the buffer always
    // suffices.
    std::array<char, 24> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    Raw(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
}

void Writer::UInt(uint64_t value) {
    std::array<char, 24> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    Raw(std::string_view(buf.data(), static_cast<size_t>(r.ptr - buf.data())));
}

void Writer::String(std::string_view value) {
    BeforeValue();
    // The form affects string values only; Key writes names with AppendQuoted whichever form is
    // set.
    if (form_ == StringForm::Ascii) {
        AppendQuotedAscii(text_, value);
    } else {
        AppendQuoted(text_, value);
    }
}

// Escapes only what JSON requires and copies other bytes unchanged, so UTF-8 passes through
// without being checked. The unsigned copy keeps bytes from 0x80 up from looking negative, and so
// below 0x20, where char is signed.
void AppendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

namespace {

// The next code point of a UTF-8 text; malformed, overlong or surrogate sequences give U+FFFD
// and consume one byte.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++at;
        return 0xFFFD;
    }
    if (at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // `minimum` catches overlong forms: C0 80 decodes to 0, which is below 0x80 and is refused.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return 0xFFFD;
    }
    at += static_cast<size_t>(length);
    return value;
}

void AppendUnit(std::string& out, uint32_t unit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

}  // namespace

void AppendQuotedAscii(std::string& out, std::string_view text) {
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        const char32_t c = NextCodePoint(text, at);
        switch (c) {
            case U'\\':
                out += "\\\\";
                continue;
            case U'\b':
                out += "\\b";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\f':
                out += "\\f";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'"':
            case U'&':
            case U'\'':
            case U'+':
            case U'<':
            case U'>':
            case U'`':
                AppendUnit(out, c);
                continue;
            default:
                break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x10000) {
            AppendUnit(out, c);
        } else {
            // Code points beyond 16 bits need a surrogate pair. For U+1F600, v is 0xF600: the
            // upper bits 0x3D give D83D and the lower ten bits 0x200 give DE00.
            const char32_t v = c - 0x10000;
            AppendUnit(out, 0xD800 + (v >> 10));
            AppendUnit(out, 0xDC00 + (v & 0x3FF));
        }
    }
    out += '"';
}

Json ParseStrict(std::string_view text) {
    // Deep nesting is refused while parsing, before the recursion of a hostile text gets far.
    constexpr int kMaxDepth = 64;
    // The outermost container is reported at depth 0, so 64 nested levels pass and the 65th
    // throws. Returning true keeps the parsed element.
    auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth) {
            throw SettingsJsonError("JSON nested deeper than 64 levels");
        }
        return true;
    };
    try {
        // The last two arguments make the parser throw on errors and treat comments as errors.
        return Json::parse(text.begin(), text.end(), limitDepth, true, false);
    } catch (const Json::exception& e) {
        throw SettingsJsonError(std::string("not valid JSON: ") + e.what());
    }
}

// Never returns normally, so callers need no code after it. With the name "window" the message
// ends in: for "window".
void Fail(std::string_view what, std::string_view name) {
    std::string message(what);
    if (!name.empty()) {
        message += " for \"";
        message += name;
        message += '"';
    }
    throw SettingsJsonError(message);
}

// Returns the reference it was given, so the check can be used inside an expression; the result
// lives only as long as `j`.
const Json& RequireObject(const Json& j, std::string_view name) {
    if (!j.is_object()) {
        Fail("expected an object", name);
    }
    return j;
}

}  // namespace settings_json
