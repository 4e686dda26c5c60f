/*
 * Turns integers, doubles and booleans into setting text and back again. The number parsers trim
 * white space, drop a leading plus and then require from_chars to use up the whole remainder,
 * while the boolean parser compares words without regard to case. Bad text comes back as an empty
 * optional, so choosing a default is left to the caller.
 */
#include "Veltrix/Controllers/ModuleSettingText.h"

#include <charconv>
#include <system_error>

namespace module_setting_text {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view text, bool alsoNul) {
    auto strip = [&](char c) { return IsSpace(c) || (alsoNul && c == '\0'); };
    while (!text.empty() && strip(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && strip(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// from_chars takes a minus but no plus; a plus is dropped only when a digit or point follows, so
// "+-5" stays invalid.
std::string_view DropPlus(std::string_view text) {
    // A lone "+" is kept and then fails to parse, since from_chars accepts no plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string FormatInt(int32_t value) {
    return std::to_string(value);
}

std::string FormatDouble(double value) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so with 64 to_chars cannot run out of room.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatBool(bool value) {
    return value ? "True" : "False";
}

std::optional<int32_t> ParseInt(std::string_view text) {
    text = DropPlus(Trim(text, false));
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12abc" stops after 12 with the pointer short of the end, and 3000000000 sets an
    // out-of-range error; both give nothing.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseDouble(std::string_view text) {
    text = DropPlus(Trim(text, false));
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    // NULs count as padding here only; the number parsers reject them.
    text = Trim(text, true);
    if (EqualsIgnoringCase(text, "true")) {
        return true;
    }
    if (EqualsIgnoringCase(text, "false")) {
        return false;
    }
    return std::nullopt;
}

}  // namespace module_setting_text
