#pragma once

#include <cstdint>
#include <string>

// The typed frequency of the digits read-out: text read as kilohertz, digits and one decimal
// point, never above 2,000,000 kHz. The text is always read with a period as the decimal point,
// whatever the user's locale, because the period is what the entry itself appends.
class DigitsEntry {
public:
    static constexpr uint64_t MaxFrequency = 2000000000;
    static constexpr double MaxKilohertz = 2000000;

    enum class DigitResult { Added, Ignored, AcceptMaximum };

    const std::string& Text() const { return _text; }
    void Clear() { _text.clear(); }

    // The typed value in hertz; an empty or unreadable entry stands for 1 kHz.
    uint64_t GetEditModeFrequency() const;

    // A digit that would pass the maximum sets the entry to it and asks for it to be accepted.
    DigitResult AddDigit(int digit);
    // A period can neither start the entry nor appear twice.
    void AddPeriod();
    void RemoveLastDigit();

    // The typed value times the multiplier (1 kHz, 1000 MHz, 10^6 GHz), at most MaxFrequency.
    uint64_t Accepted(uint64_t multiplier) const;

    // Reads a decimal number with a period as its decimal point; false when it is not one.
    static bool Parse(const std::string& text, double& value);

private:
    std::string _text;
};
