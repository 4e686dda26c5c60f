#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text forms of typed module settings. Numbers use the C locale in both directions, so a
// stored value reads back the same whatever number format the user picks later.
namespace module_setting_text {

std::string FormatInt(int32_t value);
// The shortest text that reads back to the same value.
std::string FormatDouble(double value);
std::string FormatBool(bool value);  // "True" or "False"

// White space around the number and a leading sign are allowed; anything else gives nothing.
std::optional<int32_t> ParseInt(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
// "true" or "false" in any letter case, with white space and NUL characters around it.
std::optional<bool> ParseBool(std::string_view text);

}  // namespace module_setting_text
