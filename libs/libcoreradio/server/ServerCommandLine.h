#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The headless server's command-line grammar: flags ("--name") and options ("--name value" or
// "--name=value"), each registered by name; an option given twice keeps its last value. An
// argument that does not start with a dash, a lone "-", a negative number, and everything after
// "--" are plain words and are ignored.
class ServerCommandLine {
public:
    void AddFlag(const std::string& name);
    void AddOption(const std::string& name, const std::string& fallback);

    // The error line for the first argument that does not fit the grammar; nothing when all fit.
    std::optional<std::string> Parse(const std::vector<std::string>& arguments);

    bool Found(const std::string& name) const;
    // The last value given, else the fallback; empty for a name that is not an option.
    std::string Value(const std::string& name) const;

    // The conversions of the option values. A value without a leading number, or one beyond the
    // type's range, gives nothing (32-bit: signed 32-bit range).
    static std::optional<int32_t> ToInt32(const std::string& text);
    static std::optional<float> ToFloat(const std::string& text);
    static std::optional<double> ToDouble(const std::string& text);
    // Base from the prefix ("0x" hexadecimal, a leading zero octal); never fails: a text without
    // a number gives 0.
    static uint64_t ToFrequency(const std::string& text);

private:
    struct Option {
        std::string fallback;
        std::optional<std::string> given;
    };
    std::map<std::string, bool> _flags;  // name -> given
    std::map<std::string, Option> _options;
};
