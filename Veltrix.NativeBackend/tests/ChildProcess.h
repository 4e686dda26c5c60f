#pragma once

// Runs a program to its end with a changed environment and collects its output (stdout and
// stderr together). For the bridge's tests that need a process of their own.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::native::test_support {

struct ProgramResult {
    int exitCode = -1;
    std::string output;
    // The value of each "key=value" line, in order.
    std::vector<std::string> Values(const std::string& key) const;
};

// Variables mapped to nullopt are removed from the child's environment.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment);

}  // namespace veltrix::native::test_support
