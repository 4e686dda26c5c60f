/*
 * Starts a program with posix_spawn, gathers what it writes to stdout and stderr through one pipe,
 * and turns its wait status into an exit code. The argument and environment arrays are built
 * first; then the child is spawned, its output is drained to the end, and only after that is it
 * waited for, so a child with much output cannot block on a full pipe. Values later picks single
 * reports out of the collected text.
 */
#include "ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace veltrix::native::test_support {

// The key must stand at the very start of the line with '=' right after it, so "call" does not
// match "recall=1". Further '=' signs stay part of the value, and no match gives an empty vector.
std::vector<std::string> ProgramResult::Values(const std::string& key) const {
    std::vector<std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            values.push_back(line.substr(key.size() + 1));
        }
    }
    return values;
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment) {
    // Inherited variables that the caller names are dropped here, whether they are replaced or
    // removed, so a name cannot appear twice.
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (environment.find(name) == environment.end()) {
            env.push_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        if (value) {
            env.push_back(name + "=" + *value);
        }
    }
    // These pointers refer to the strings inside env, which must not grow or change until the
    // spawn is done.
    std::vector<char*> envp;
    for (auto& text : env) {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args{path};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : args) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or the read loop below would never see end of
    // file.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + path);
    }
    ProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal reports 128 plus its number, as shells do: signal 6 gives 134.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace veltrix::native::test_support
