#include "flatapi/CoreRadioFlatCall.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "flatapi/KestruneEntries.h"

namespace kestrune::flat {
namespace {

// The host's callbacks. Registration happens once, before the host's first other call; they are
// atomic only so that a late re-registration is not a data race.
std::atomic<GeneralErrorCallback> gApplicationError{nullptr};
std::atomic<GeneralErrorCallback> gOutOfMemoryError{nullptr};
std::atomic<ArgumentErrorCallback> gArgumentError{nullptr};
std::atomic<ArgumentErrorCallback> gArgumentNullError{nullptr};
std::atomic<ArgumentErrorCallback> gArgumentOutOfRangeError{nullptr};
std::atomic<StringFactory> gStringFactory{nullptr};

}  // namespace

void ReportArgumentNull(const char* message) noexcept {
    if (auto callback = gArgumentNullError.load(std::memory_order_acquire)) {
        callback(message, nullptr);
    }
}

void ReportArgumentOutOfRange(const char* parameter) noexcept {
    if (auto callback = gArgumentOutOfRangeError.load(std::memory_order_acquire)) {
        callback(nullptr, parameter);
    }
}

void ReportArgument(const char* message, const char* parameter) noexcept {
    if (auto callback = gArgumentError.load(std::memory_order_acquire)) {
        callback(message, parameter);
    }
}

void ReportUnexpected(const char* entry, bool outOfMemory) noexcept {
    // The text of the failure itself is not passed on: it may quote the caller's data (settings
    // texts hold passwords). The entry's name tells the host where it happened.
    const char* what = outOfMemory ? "out of memory in " : "unexpected engine failure in ";
    char message[256];
    std::snprintf(message, sizeof(message), "%s%s", what, entry != nullptr ? entry : "");

    auto general = (outOfMemory ? gOutOfMemoryError : gApplicationError).load(std::memory_order_acquire);
    if (general == nullptr) {
        general = gApplicationError.load(std::memory_order_acquire);
    }
    if (general != nullptr) {
        general(message);
    } else if (auto argument = gArgumentError.load(std::memory_order_acquire)) {
        argument(message, "");
    }
}

char* MakeString(const std::string& text) {
    return MakeString(text.c_str());
}

char* MakeString(const char* text) {
    auto factory = gStringFactory.load(std::memory_order_acquire);
    return factory != nullptr ? factory(text) : nullptr;
}

}  // namespace kestrune::flat

using namespace kestrune::flat;

KESTRUNE_ENTRY void SWIGRegisterExceptionCallbacks_coreradiobackend(
    GeneralErrorCallback application, GeneralErrorCallback arithmetic, GeneralErrorCallback divideByZero,
    GeneralErrorCallback indexOutOfRange, GeneralErrorCallback invalidCast,
    GeneralErrorCallback invalidOperation, GeneralErrorCallback io, GeneralErrorCallback nullReference,
    GeneralErrorCallback outOfMemory, GeneralErrorCallback overflow, GeneralErrorCallback system) {
    // No entry raises the arithmetic, cast, operation, input/output, null-reference, overflow or
    // system kinds; the application and out-of-memory kinds carry failures that an entry does not
    // translate into an argument error.
    gApplicationError.store(application, std::memory_order_release);
    gOutOfMemoryError.store(outOfMemory, std::memory_order_release);
}

KESTRUNE_ENTRY void SWIGRegisterExceptionArgumentCallbacks_coreradiobackend(
    ArgumentErrorCallback argument, ArgumentErrorCallback argumentNull,
    ArgumentErrorCallback argumentOutOfRange) {
    gArgumentError.store(argument, std::memory_order_release);
    gArgumentNullError.store(argumentNull, std::memory_order_release);
    gArgumentOutOfRangeError.store(argumentOutOfRange, std::memory_order_release);
}

KESTRUNE_ENTRY void SWIGRegisterStringCallback_coreradiobackend(StringFactory factory) {
    gStringFactory.store(factory, std::memory_order_release);
}
