#pragma once

// The boundary of every flat entry point: argument checks, error reports through the host's
// registered callbacks and texts through its string factory.
//
// An entry's body runs inside Call(). A bad argument is raised inside the body as one of the
// report types below; Call() catches it, hands it to the matching host callback and returns the
// entry's neutral result (0, false, null or nothing). Anything else thrown by engine code is
// caught as well and reported with a generic message, so no exception ever leaves an entry.

#include <new>
#include <string>
#include <type_traits>

namespace kestrune::flat {

// Argument-null: a null text, reference, container or hook (message, no parameter name).
struct ArgumentNullReport {
    const char* message;
};
// Argument-out-of-range: a bad index, count or capacity (no message, the parameter's name).
struct ArgumentOutOfRangeReport {
    const char* parameter;
};
// Argument error: an argument that is present but unusable (message and parameter name).
struct ArgumentReport {
    const char* message;
    const char* parameter;
};

// Calls the registered host callback of each kind; nothing when none is registered.
void ReportArgumentNull(const char* message) noexcept;
void ReportArgumentOutOfRange(const char* parameter) noexcept;
void ReportArgument(const char* message, const char* parameter) noexcept;
// A failure that the entry does not translate: reported through the host's out-of-memory or
// application error callback (the argument-error callback when that one is not registered).
void ReportUnexpected(const char* entry, bool outOfMemory) noexcept;

// The engine's text through the host's string factory (null when no factory is registered).
char* MakeString(const std::string& text);
char* MakeString(const char* text);

// Copies a text argument; a null text is reported as "null string".
inline std::string Text(const char* text) {
    if (text == nullptr) {
        throw ArgumentNullReport{"null string"};
    }
    return std::string(text);
}

// A reference argument: null is reported with the given message.
template <typename T>
T& Ref(T* pointer, const char* message) {
    if (pointer == nullptr) {
        throw ArgumentNullReport{message};
    }
    return *pointer;
}

// The object whose operation an entry calls. A null object is reported (argument-null, the
// message names the class) instead of being used.
template <typename T>
T& Self(T* object, const char* className) {
    if (object == nullptr) {
        throw ArgumentNullReport{className};
    }
    return *object;
}

inline unsigned int Flag(bool value) {
    return value ? 1u : 0u;
}

// Runs an entry's body at the boundary; see the top of this file.
template <typename Body>
auto Call(const char* entry, Body&& body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    try {
        return body();
    } catch (const ArgumentNullReport& report) {
        ReportArgumentNull(report.message);
    } catch (const ArgumentOutOfRangeReport& report) {
        ReportArgumentOutOfRange(report.parameter);
    } catch (const ArgumentReport& report) {
        ReportArgument(report.message, report.parameter);
    } catch (const std::bad_alloc&) {
        ReportUnexpected(entry, true);
    } catch (...) {
        ReportUnexpected(entry, false);
    }
    if constexpr (!std::is_void_v<Result>) {
        return Result{};
    }
}

}  // namespace kestrune::flat

// The body of an entry: `return KESTRUNE_CALL({ ... });`.
#define KESTRUNE_CALL(...) ::kestrune::flat::Call(__func__, [&]() __VA_ARGS__)
