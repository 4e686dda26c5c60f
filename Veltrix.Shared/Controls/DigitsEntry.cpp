/*
 * Holds a typed frequency as text in kilohertz and converts it to hertz. Additions are tried on a
 * copy and kept only if Parse accepts them, so the text stays a readable number.
 */
#include "DigitsEntry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Veltrix.Shared/SaturatingCast.h"

bool DigitsEntry::Parse(const std::string& text, double& value) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    if (*begin == '+') {
        // from_chars does not accept a leading plus sign.
        ++begin;
    }
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // The whole text must be used up, which refuses a second point: 1.2.3 stops after 1.2.
    return error == std::errc() && ptr == end && std::isfinite(value);
}

uint64_t DigitsEntry::GetEditModeFrequency() const {
    double kilohertz = 0;
    if (!Parse(_text, kilohertz)) {
        // Text that is no number, such as an empty entry, counts as 1 kHz.
        return 1000;
    }
    // Fractions of a hertz are cut off: 1.2345 gives 1234.
    return TruncateSaturating<uint64_t>(kilohertz * 1000.0);
}

DigitsEntry::DigitResult DigitsEntry::AddDigit(int digit) {
    const std::string candidate = _text + static_cast<char>('0' + digit);
    double kilohertz = 0;
    if (digit < 0 || digit > 9 || !Parse(candidate, kilohertz)) {
        return DigitResult::Ignored;
    }
    if (kilohertz <= MaxKilohertz) {
        _text = candidate;
        return DigitResult::Added;
    }
    _text = "2000000.000";
    return DigitResult::AcceptMaximum;
}

void DigitsEntry::AddPeriod() {
    const std::string candidate = _text + '.';
    double kilohertz = 0;
    if (Parse(candidate, kilohertz)) {
        _text = candidate;
    }
}

void DigitsEntry::RemoveLastDigit() {
    if (!_text.empty()) {
        _text.pop_back();
    }
}

uint64_t DigitsEntry::Accepted(uint64_t multiplier) const {
    const double hertz = static_cast<double>(GetEditModeFrequency()) * static_cast<double>(multiplier);
    // Saturates before the limit is applied, so a huge product ends at MaxFrequency and does not
    // wrap.
    return std::min(TruncateSaturating<uint64_t>(hertz), MaxFrequency);
}
