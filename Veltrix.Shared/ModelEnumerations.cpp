/*
 * Converts between demodulator values and their names through one table, which both directions
 * search, so a new member needs a row there to be written and read by name.
 */
#include "Veltrix.Shared/ModelEnumerations.h"

#include <array>
#include <charconv>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, Demodulator>, 8> kDemodulators{{
    {"AM", Demodulator::AM},
    {"USB", Demodulator::USB},
    {"LSB", Demodulator::LSB},
    {"NFM", Demodulator::NFM},
    {"WFM", Demodulator::WFM},
    {"CW", Demodulator::CW},
    {"SAM", Demodulator::SAM},
    {"RAW", Demodulator::RAW},
}};

// Folds only the letters A to Z, independent of the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string_view> DemodulatorName(Demodulator demodulator) {
    for (const auto& [name, value] : kDemodulators) {
        if (value == demodulator) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<Demodulator> ParseDemodulator(std::string_view text) {
    for (const auto& [name, value] : kDemodulators) {
        if (name == text) {
            return value;
        }
    }
    for (const auto& [name, value] : kDemodulators) {
        if (EqualsIgnoringCase(name, text)) {
            return value;
        }
    }
    // "5" gives WFM, and "42" gives a value for which DemodulatorName returns nothing. The whole
    // text must be the number, so "5x", " 5" and "+5" are refused.
    int32_t number = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return static_cast<Demodulator>(number);
}
