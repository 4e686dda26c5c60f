/*
 * Turns the argument list into values for names registered beforehand. AddFlag and AddOption fill
 * two maps, Parse walks the arguments once and marks what it meets in them, and Found and Value
 * read the result. Registration therefore has to come before Parse, since an unregistered name
 * ends the walk with an error line. Values stay text until a caller passes them to one of the
 * static conversions, which share no state with the object.
 */
#include "server/ServerCommandLine.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// True for a dash followed by a digit, or by a dot with something after it: "-5" and "-.5" count,
// "-" and "-." do not. Only the first characters are looked at, so "-5abc" counts too.
bool IsNumber(const std::string& text) {
    if (text.size() < 2 || text[0] != '-') {
        return false;
    }
    const unsigned char next = static_cast<unsigned char>(text[1]);
    return std::isdigit(next) != 0 || (next == '.' && text.size() > 2);
}

}  // namespace

void ServerCommandLine::AddFlag(const std::string& name) {
    // Registering a name again clears what an earlier Parse recorded for it.
    _flags[name] = false;
}

void ServerCommandLine::AddOption(const std::string& name, const std::string& fallback) {
    _options[name] = Option{fallback, std::nullopt};
}

// Stops at the first error; flags and options handled before it keep what they were given.
std::optional<std::string> ServerCommandLine::Parse(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            break;
        }
        // The length test comes first, so both argument[0] here and argument[1] below exist when
        // they are read.
        if (argument.size() < 2 || argument[0] != '-' || IsNumber(argument)) {
            continue;
        }
        if (argument[1] != '-') {
            // No single-letter names are registered.
            return "Error: " + argument + " is not a recognised flag or option.";
        }
        const std::string body = argument.substr(2);
        // The first equals sign splits, so "--name=a=b" gives the value "a=b". Flags are not
        // searched in this form: "--flag=1" is an error.
        const size_t equals = body.find('=');
        if (equals != std::string::npos) {
            const std::string name = body.substr(0, equals);
            auto option = _options.find(name);
            if (option == _options.end()) {
                return "Error: --" + name + " is not a recognised option.";
            }
            const std::string value = body.substr(equals + 1);
            if (value.empty()) {
                return "Error: missing value for --" + name + ".";
            }
            option->second.given = value;
            continue;
        }
        // Flags are searched before options, so a name registered as both acts as a flag and takes
        // no value.
        if (auto flag = _flags.find(body); flag != _flags.end()) {
            flag->second = true;
            continue;
        }
        auto option = _options.find(body);
        if (option == _options.end()) {
            return "Error: --" + body + " is not a recognised flag or option.";
        }
        if (i + 1 >= arguments.size()) {
            return "Error: missing argument for --" + body + ".";
        }
        // The next argument is the value, whatever it holds (another option's name included).
        option->second.given = arguments[++i];
    }
    return std::nullopt;
}

bool ServerCommandLine::Found(const std::string& name) const {
    if (auto flag = _flags.find(name); flag != _flags.end()) {
        return flag->second;
    }
    // An option counts as found only when it was given; its fallback alone does not.
    auto option = _options.find(name);
    return option != _options.end() && option->second.given.has_value();
}

std::string ServerCommandLine::Value(const std::string& name) const {
    auto option = _options.find(name);
    if (option == _options.end()) {
        return {};
    }
    return option->second.given.value_or(option->second.fallback);
}

std::optional<int32_t> ServerCommandLine::ToInt32(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    // Parsing goes through the wider type so the range can be checked before narrowing:
    // "3000000000" parses but exceeds INT32_MAX and gives nothing. Text after the digits is
    // ignored, so "12ms" gives 12.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

std::optional<float> ServerCommandLine::ToFloat(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ServerCommandLine::ToDouble(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

uint64_t ServerCommandLine::ToFrequency(const std::string& text) {
    // "0x10" gives 16, "010" gives 8 and "10" gives 10. A number too large for 64 bits gives the
    // largest value.
    return std::strtoull(text.c_str(), nullptr, 0);
}
