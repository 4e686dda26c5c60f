/*
 * Runs the command through popen and drains its output before pclose reaps it; status keeps the
 * raw wait status, so on Linux exit code 1 reads 256.
 */
#pragma once

#include <cstdio>
#include <string>

// Runs a shell command; its standard output and exit status.
struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        result.output.append(chunk, got);
    }
    result.status = pclose(pipe);
    return result;
}
