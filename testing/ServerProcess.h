#pragma once

// A headless server in a process of its own (the program started with "--server ..."), its
// standard output and error read as they come, for tests that meet the server as its users and
// its attackers do: over TCP, from outside.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/WaitUntil.h"

namespace veltrix::testing {

class ServerProcess {
public:
    static constexpr auto kTimeout = std::chrono::seconds(120) * kTimeoutScale;

    // The program with its arguments, run in the folder (where it looks for users.cfg).
    // `environment` is set in the child only (its own HOME, ...).
    ServerProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& folder,
                  const std::map<std::string, std::string>& environment = {}) {
        int out[2];
        int err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        _pid = fork();
        if (_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            if (chdir(folder.c_str()) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : arguments) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            // The test's blocked signals must not be the child's starting point.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            for (const auto& [name, value] : environment) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            PinToCpusFromEnvironment();
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        _out = out[0];
        _err = err[0];
    }

    ~ServerProcess() {
        if (_pid > 0 && !_status) {
            kill(_pid, SIGKILL);
            Wait();
        }
        close(_out);
        close(_err);
    }

    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Reads until the text has appeared on standard output or standard error, both ended or the
    // time ran out.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = kTimeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!Said(text)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(int(std::min<int64_t>(left.count(), 500)))) {
                return Said(text);
            }
        }
        return true;
    }

    // Reads until the text has appeared on standard output or standard error at least that often.
    bool WaitForCount(const std::string& text, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        const auto seen = [&] {
            size_t n = 0;
            for (const std::string* all : {&_outText, &_errText}) {
                for (size_t at = all->find(text); at != std::string::npos; at = all->find(text, at + 1)) {
                    ++n;
                }
            }
            return n;
        };
        while (seen() < count) {
            if (std::chrono::steady_clock::now() >= deadline || !ReadSome(500)) {
                return seen() >= count;
            }
        }
        return true;
    }

    // Reads until the last client count the server logged is 0 (or none was logged yet).
    bool WaitIdle() {
        static const std::string kCount = "Total number of clients connected = ";
        const auto deadline = std::chrono::steady_clock::now() + kTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const size_t last = _outText.rfind(kCount);
            if (last == std::string::npos || _outText.compare(last + kCount.size(), 2, "0\n") == 0) {
                return true;
            }
            if (!ReadSome(500)) {
                return false;
            }
        }
        return false;
    }

    // Takes in whatever the server has written by now (a full pipe would stop it mid-line).
    void Poll() {
        while (ReadSome(0) && Ready()) {
        }
    }

    // Stops the server with the signal once every session has gone, and returns its status: a
    // connection still closing while the socket layer stops leaks its libevent buffers (seen
    // under LeakSanitizer), which is not what the tests are about. Every connection is logged as
    // it comes, so once the test's clients have closed, the last count the server logged reaches
    // 0 when it has let the last of them go.
    int StopWhenIdle(int signal) {
        WaitIdle();
        Signal(signal);
        return Wait();
    }

    void Signal(int signal) { kill(_pid, signal); }
    pid_t Pid() const { return _pid; }

    // The exit status; minus the signal's number when a signal ended the process.
    int Wait() {
        while (ReadSome(500)) {
        }
        if (!_status) {
            int status = 0;
            waitpid(_pid, &status, 0);
            _status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1;
        }
        return *_status;
    }

    const std::string& Out() const { return _outText; }
    const std::string& Err() const { return _errText; }

private:
    // VELTRIX_SERVER_PROCESS_CPUS="2,3" keeps the server on those cores, to see how it copes with
    // fewer (the clients in the test process stay where they are). In the child, before exec.
    static void PinToCpusFromEnvironment() {
        const char* list = getenv("VELTRIX_SERVER_PROCESS_CPUS");
        if (list == nullptr || *list == '\0') {
            return;
        }
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        std::istringstream in(list);
        std::string cpu;
        while (std::getline(in, cpu, ',')) {
            CPU_SET(std::stoi(cpu), &cpus);
        }
        sched_setaffinity(0, sizeof(cpus), &cpus);
    }

    bool Said(const std::string& text) const {
        return _outText.find(text) != std::string::npos || _errText.find(text) != std::string::npos;
    }

    bool Ready() const {
        pollfd fds[2] = {{_out, POLLIN, 0}, {_err, POLLIN, 0}};
        return poll(fds, 2, 0) > 0;
    }

    // False once both streams have ended.
    bool ReadSome(int timeoutMs) {
        pollfd fds[2] = {{_out, POLLIN, 0}, {_err, POLLIN, 0}};
        if (_outEnded && _errEnded) {
            return false;
        }
        if (poll(fds, 2, timeoutMs) < 0) {
            return false;
        }
        char buffer[4096];
        for (int k = 0; k < 2; ++k) {
            if ((fds[k].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = read(fds[k].fd, buffer, sizeof(buffer));
                if (n > 0) {
                    (k == 0 ? _outText : _errText).append(buffer, size_t(n));
                } else {
                    (k == 0 ? _outEnded : _errEnded) = true;
                }
            }
        }
        return true;
    }

    pid_t _pid = -1;
    int _out = -1;
    int _err = -1;
    bool _outEnded = false;
    bool _errEnded = false;
    std::string _outText;
    std::string _errText;
    std::optional<int> _status;
};

}  // namespace veltrix::testing
