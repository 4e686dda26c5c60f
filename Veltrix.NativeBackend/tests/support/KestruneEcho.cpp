// A stand-in for libKestrune.so that exports every entry of the binding table and records each
// call's name and arguments, answering with fixed values: a non-null address for every object, the
// settable integer answer for every number, null for every text. Tests load it in place of the
// engine to see exactly which entries an operation reaches, with which arguments.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#define ECHO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex mutex;
std::vector<std::string> calls;
int64_t answer = 1;
char object;

template <typename T>
void Show(std::ostringstream& out, T value) {
    if constexpr (std::is_same_v<T, const char*>) {
        if (value) {
            out << '"' << value << '"';
        } else {
            out << "null";
        }
    } else if constexpr (std::is_pointer_v<T>) {
        out << (value ? "ptr" : "null");
    } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>) {
        out << static_cast<int>(value);
    } else {
        out << value;
    }
}

template <typename... A>
void Record(const char* name, A... arguments) {
    std::ostringstream out;
    out << name << '(';
    bool first = true;
    ((out << (first ? "" : ", "), Show(out, arguments), first = false), ...);
    out << ')';
    std::lock_guard lock(mutex);
    calls.push_back(out.str());
}

template <typename R>
R Answer() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, char*>) {
        return nullptr;
    } else if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(&object);
    } else {
        return static_cast<R>(answer);
    }
}

}  // namespace

#define ECHO_ARGUMENTS(...) __VA_OPT__(, ) __VA_ARGS__
#define ECHO(name, result, parameters, arguments) \
    ECHO_EXPORT result name parameters {          \
        Record(#name ECHO_ARGUMENTS arguments);   \
        return Answer<result>();                  \
    }
#include "nativebackend/KestruneNamedBindingTable.inc"

ECHO_EXPORT void KestruneEchoSetAnswer(int64_t value) {
    answer = value;
}
ECHO_EXPORT void KestruneEchoClear() {
    std::lock_guard lock(mutex);
    calls.clear();
}
// The recorded calls, one per line.
ECHO_EXPORT const char* KestruneEchoLog() {
    static std::string text;
    std::lock_guard lock(mutex);
    text.clear();
    for (const auto& call : calls) {
        text += call + "\n";
    }
    return text.c_str();
}

namespace {

// For a test that runs a whole program over this library: the calls are written to the file
// named by KESTRUNE_ECHO_LOG when the program ends.
struct LogAtExit {
    ~LogAtExit() {
        const char* path = std::getenv("KESTRUNE_ECHO_LOG");
        if (!path) {
            return;
        }
        if (std::FILE* file = std::fopen(path, "w")) {
            std::fputs(KestruneEchoLog(), file);
            std::fclose(file);
        }
    }
} logAtExit;

}  // namespace
